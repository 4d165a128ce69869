## item_blank_flags and item_unit_flags: messages, the cases worked by hand,
## and a large mixed cell against cellfun.
count = "Bad number of input/output arguments.";
expect_call_error (count, 0, "item_blank_flags");
expect_call_error (count, 0, "item_blank_flags", {1}, {2});
expect_call_error ("Input argument must be of type cell.", 0, "item_blank_flags", 5);
expect_call_error ("Input argument must be of type cell.", 0, "item_blank_flags", "abc");
expect_call_error (count, 0, "item_unit_flags");
expect_call_error ("First input argument must be of type cell.", 0, "item_unit_flags", 5, "double");
try
  [a, b] = item_blank_flags ({1});
  error ("two outputs accepted");
catch err
  assert (regexprep (err.message, '^item_blank_flags: ', ''), count);
end_try_catch
try
  [a, b] = item_unit_flags ({1});
  error ("two outputs accepted");
catch err
  assert (regexprep (err.message, '^item_unit_flags: ', ''), count);
end_try_catch

## Blank: {[], 'a', {}, zeros(0,3), 5, nothing} column-major in a 2x3 cell.
c = cell (2, 3);
c{2,1} = "a"; c{1,2} = {}; c{2,2} = zeros (0, 3); c{1,3} = 5;
f = item_blank_flags (c);
assert (class (f), "logical");
assert (f, logical ([1 1 0; 0 1 1]));
assert (size (item_blank_flags (cell (2, 2, 3))), [2 2 3]);

e = cell (0, 4);
assert (item_blank_flags (e), false (0, 4));
assert (item_unit_flags (e), false (0, 4));

## Unit: by class name.
u = {5, [1 2], "x", true};
assert (item_unit_flags (u, "double"), logical ([1 0 0 0]));
assert (item_unit_flags (u, "char"), logical ([0 0 1 0]));
assert (item_unit_flags (u), logical ([1 0 1 1]));
assert (item_unit_flags (u, 5), logical ([1 0 1 1]));        # not a text: no filter
assert (item_unit_flags (u, "dbl"), logical ([1 0 1 1]));    # three characters
assert (item_unit_flags (u, "doubles!"), logical ([1 0 1 1]));  # eight
assert (item_unit_flags (u, "cell"), logical ([0 0 1 0]));   # selects char
assert (item_unit_flags (u, "logical", true, "ignored"), logical ([0 0 0 1]));
ints = {int16(1), uint8(1), int64(1), uint32(1), single(1), {1}, struct("a", 1)};
assert (item_unit_flags (ints, "int16"), logical ([1 0 0 0 0 0 0]));
assert (item_unit_flags (ints, "uint8"), logical ([0 1 0 0 0 0 0]));
assert (item_unit_flags (ints, "int64"), logical ([0 0 1 0 0 0 0]));
assert (item_unit_flags (ints, "uint32"), logical ([0 0 0 1 0 0 0]));
assert (item_unit_flags (ints, "struct"), logical ([0 0 0 0 1 0 0]));  # selects single
assert (item_unit_flags (ints, "int2"), true (1, 7));
assert (item_unit_flags (ints, "integer"), true (1, 7));

## Unit: the finite test, by bit pattern.
v = {Inf, -Inf, 7, NaN, single(-Inf), single(NaN), true, int32(-4), [1 2]};
assert (item_unit_flags (v, "", true), logical ([0 0 1 0 0 0 1 1 0]));
assert (item_unit_flags (v, "", false), logical ([1 1 1 1 1 1 1 1 0]));
assert (item_unit_flags (v, "", [true true]), logical ([1 1 1 1 1 1 1 1 0]));
assert (item_unit_flags (v, "", 1), logical ([1 1 1 1 1 1 1 1 0]));
assert (item_unit_flags (v, "double", true), logical ([0 0 1 0 0 0 0 0 0]));
assert (item_unit_flags ({NA}, "", true), true);   # NA is a NaN with other bits

## A large mixed cell against cellfun.
rand ("seed", 3);
n = 5000;
pool = {[], "", "a", "ab", 3, [1 2 3], single(2), int8(4), true, {}, {1}, Inf, -Inf, NaN, ...
        zeros(0, 3), single(Inf), struct()};
big = pool(randi (numel (pool), 1, n));
assert (item_blank_flags (big), cellfun ("isempty", big));
one = cellfun ("prodofsize", big) == 1;
assert (item_unit_flags (big), one);
isdbl = cellfun ("isclass", big, "double");
assert (item_unit_flags (big, "double"), one & isdbl);
fin = one;
fl = one & (isdbl | cellfun ("isclass", big, "single"));
fin(fl) = isfinite ([big{fl}]);
assert (item_unit_flags (big, "", true), fin);
disp ("item flags: ok");
