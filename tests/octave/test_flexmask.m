## The Octave "flexmask" follows the same rules as the stand-in host.
assert (exist ("flexmask"), 3);   # the compiled one
v = reshape ([-3 -1 0 1 3 NaN], 2, 3);
[m, n] = flexmask (v, 1, 1, 1);
assert (m, reshape ([0 0 0 1 1 0], 2, 3) == 1);
assert (n, 2);
assert (flexmask (v, 1, -1, 1), reshape ([1 1 0 0 0 0], 2, 3) == 1);
assert (flexmask (v, 1, 0, 1), reshape ([1 1 0 1 1 0], 2, 3) == 1);
assert (flexmask (v, 1, 2, 1), reshape ([1 1 0 1 1 0], 2, 3) == 1);
assert (flexmask (v, 1, 1, 2), reshape ([0 0 0 1 3 0], 2, 3));
[c, n] = flexmask (v, 0, 2, 2);
assert (c, v);
assert (n, 5);

vals = reshape (1:12, 2, 3, 2); vals(6) = -6;
iv = int16 (vals);
sizes = {[4 5 4], [1 1 1]; [6 5 4], [2 1 1]; [5 4 3], [1 0 0]; [2 3 2], [0 0 0]};
for i = 1:rows (sizes)
  [p, off] = sizes{i, :};
  [m, n] = flexmask (iv, 4, 1, 1, p);
  expected = false (p);
  expected(off(1) + (1:2), off(2) + (1:3), off(3) + (1:2)) = vals >= 4;
  assert (m, expected);
  assert (n, nnz (expected));
  [b, n] = flexmask (iv, 0, 2, 2, p);
  expected = zeros (p);
  expected(off(1) + (1:2), off(2) + (1:3), off(3) + (1:2)) = vals;
  assert (b, expected);
  assert (n, 12);
endfor

## Compiled and reference agree on every class, selector, form and frame,
## including the values no threshold should select (NaN) or treat as zero.
rand ("seed", 7);
classes = {"double", "single", "logical", "int8", "uint8", "int16", "uint16", "int32", "uint32"};
base = round (20 * rand (4, 5, 3)) - 10;
base([3 17 40]) = [NaN Inf -Inf];
for c = 1:numel (classes)
  if (strcmp (classes{c}, "logical"))
    vc = base > 0;
  else
    vc = cast (base, classes{c});
  endif
  for selector = [-1 0 1 2]
    for form = [1 2]
      for t = [-2 0 3]
        [m, n] = flexmask (vc, t, selector, form);
        [rm, rn] = flexmask_reference (vc, t, selector, form);
        assert (m, rm);
        assert (n, rn);
        [m, n] = flexmask (vc, t, selector, form, [7 6 4]);
        [rm, rn] = flexmask_reference (vc, t, selector, form, [7 6 4]);
        assert (m, rm);
        assert (n, rn);
      endfor
    endfor
  endfor
endfor

bad = {"flexmask: bad number of arguments.", {v, 1, 1}; ...
       "flexmask: bad number of arguments.", {v, 1, 1, 1, [2 3 1], 0}; ...
       "flexmask: bad volume.", {"ab", 1, 1, 1}; ...
       "flexmask: bad volume.", {int64(v), 1, 1, 1}; ...
       "flexmask: bad volume.", {complex(v), 1, 1, 1}; ...
       "flexmask: bad volume.", {{v}, 1, 1, 1}; ...
       "flexmask: bad threshold.", {v, NaN, 1, 1}; ...
       "flexmask: bad threshold.", {v, [1 2], 1, 1}; ...
       "flexmask: bad threshold.", {v, single(1), 1, 1}; ...
       "flexmask: bad selector.", {v, 1, 3, 1}; ...
       "flexmask: bad selector.", {v, 1, 0.5, 1}; ...
       "flexmask: bad form.", {v, 1, 1, 3}; ...
       "flexmask: bad size.", {v, 1, 1, 1, [1 2 1]}; ...
       "flexmask: bad size.", {v, 1, 1, 1, [3.5 3 1]}; ...
       "flexmask: bad size.", {v, 1, 1, 1, [4 4]}; ...
       "flexmask: bad size.", {v, 1, 1, 1, [2 3 2^31]}};
for i = 1:rows (bad)
  [msg, args] = bad{i, :};
  for f = {@flexmask, @flexmask_reference}
    try
      f{1} (args{:});
      error ("%s: case %d accepted", func2str (f{1}), i);
    catch err
      assert (err.message, msg, sprintf ("%s: case %d", func2str (f{1}), i));
    end_try_catch
  endfor
endfor
## A frame no memory can hold is refused before anything is created.
try
  flexmask (v, 1, 1, 1, (2^31 - 1) * [1 1 1]);
  error ("huge frame accepted");
catch err
  assert (err.message, "flexmask: out of memory.");
end_try_catch
try
  [a, b, c] = flexmask (v, 1, 1, 1);
  error ("three outputs accepted");
catch err
  assert (err.message, "flexmask: bad number of arguments.");
end_try_catch
disp ("flexmask: ok");
