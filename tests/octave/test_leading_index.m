## leading_index: forward and backward searches, subscripts, zero by class.
x = [0 0 5 0 7];
assert (leading_index (x), 3);
assert (leading_index (x, -1), 5);
assert (leading_index (x, 4), 5);
assert (leading_index (x, 3.9), 3);
assert (leading_index (x, -3), 3);
assert (leading_index (x, [1 1]), 3);            # not a scalar: ignored
assert (leading_index (x, int8 (4)), 3);          # not double: ignored
for s = {6, 0, -6, NaN, Inf}
  expect_call_error ("Invalid start index given.", 1, "leading_index", x, s{1});
endfor
m = zeros (2, 3);  m(2, 3) = 1;
[i, sub] = leading_index (m);
assert (i, 6);  assert (sub, [2 3]);
c = zeros (2, 3, 4, "int16");  c(2, 2, 3) = -1;
[i, sub] = leading_index (c);
assert (i, sub2ind (size (c), 2, 2, 3));  assert (sub, [2 2 3]);
[i, sub] = leading_index (zeros (3));
assert (size (i), [0 0]);  assert (size (sub), [0 0]);
assert (size (leading_index (zeros (0, 3))), [0 0]);
assert (size (leading_index ([-0 0])), [0 0]);    # double -0 is zero
assert (leading_index (single ([0 -0 0])), 2);    # single -0 is not
assert (leading_index ([0 NaN]), 2);
classes = {"single", "int8", "uint8", "int16", "uint16", "int32", "uint32"};
for k = 1:numel (classes)
  assert (leading_index (cast ([0 0 0 3 0 2], classes{k}), -1), 6);
endfor
assert (leading_index (logical ([0 0 1])), 3);
expect_call_error ("Invalid input class.", 1, "leading_index", "abc");
expect_call_error ("Invalid input class.", 1, "leading_index", {1});
expect_call_error ("Invalid input class.", 1, "leading_index", int64 (1));
expect_call_error ("Bad number of input/output arguments.", 3, "leading_index", x);
expect_call_error ("Bad number of input/output arguments.", 1, "leading_index", x, 1, 2);
