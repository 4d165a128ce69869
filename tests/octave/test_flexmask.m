## The Octave "flexmask" follows the same rules as the stand-in host.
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

bad = {{v, 1, 1}, {v, 1, 3, 1}, {v, 1, 0.5, 1}, {v, 1, 1, 3}, {v, 1, 1, 1, [1 2 1]}, ...
       {v, 1, 1, 1, [3.5 3 1]}, {v, 1, 1, 1, [4 4]}, {"ab", 1, 1, 1}};
for i = 1:numel (bad)
  failed = false;
  try
    flexmask (bad{i}{:});
  catch
    failed = true;
  end_try_catch
  assert (failed, sprintf ("case %d accepted", i));
endfor
disp ("flexmask: ok");
