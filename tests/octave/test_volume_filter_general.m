1;  # a script that defines a function first
## General kernels: convolution over replicated edges against convn, the
## middle-weight identity, zero weights next to infinities, output classes.
function r = replicated (v, h)
  ## The volume with h(i) copies of its edge on each side of axis i.
  [X, Y, Z] = size (v);
  ix = min (max ((1 - h(1)):(X + h(1)), 1), X);
  iy = min (max ((1 - h(2)):(Y + h(2)), 1), Y);
  iz = min (max ((1 - h(3)):(Z + h(3)), 1), Z);
  r = v(ix, iy, iz);
endfunction

rand ("seed", 5);
cases = {[9 8 7], [3 3 3]; [9 8 7], [5 3 1]; [6 7 8], [1 1 3]; [10 9 4], [5 5 5]; [7 6], [3 3];
         [7 6], [3 3 3]; [2 2 2], [7 5 3]};
for c = 1:rows (cases)
  vs = cases{c, 1}; ks = cases{c, 2};
  v = 20 * rand (vs) - 10;
  k = 2 * rand (ks) - 1;
  k(1:3:end) = 0;
  ks3 = [ks, ones(1, 3 - numel (ks))];
  h = floor (ks3 / 2);
  expected = convn (replicated (v, h), k, "valid");
  got = volume_filter (v, k, 2);
  assert (class (got), "double");
  assert (size (got), size (v));
  assert (got, expected, -1e-12);
endfor

v = reshape ([1 -2 3.5 4 0 6 7.25 -8 9 10 11 12], 2, 3, 2);
mid = zeros (3, 3, 3); mid(2, 2, 2) = 1;
assert (volume_filter (v, mid, 2), v);
assert (volume_filter (v, mid, 1, 3.5), v >= 3.5);

w = ones (5); w(13) = Inf; w(4) = -Inf;
k = zeros (3); k(2, 2) = 2;
expected = 2 * ones (5); expected(13) = Inf; expected(4) = -Inf;
assert (volume_filter (w, k), expected);

midk = @(x) [0 0 0; 0 x 0; 0 0 0];
assert (volume_filter (int8 (100 * ones (3)), midk (2)), int8 (-56 * ones (3)));
assert (volume_filter (uint8 (3 * ones (3)), midk (-1)), uint8 (254 * ones (3)));
assert (volume_filter (int8 (5 * ones (3)), midk (0.5)), int8 (3 * ones (3)));
assert (volume_filter (int8 (-5 * ones (3)), midk (0.5)), int8 (-3 * ones (3)));
assert (volume_filter (int16 (20000 * ones (3)), midk (2)), int16 (-25536 * ones (3)));
assert (volume_filter (uint16 (35000 * ones (3)), midk (2)), uint16 (4464 * ones (3)));
assert (volume_filter (uint32 (4e9 * ones (3)), midk (1)), uint32 (4e9 * ones (3)));
assert (volume_filter (ones (3) / 3, midk (1), 3), single (ones (3) / 3));
assert (volume_filter (200 * ones (3), midk (1), 2.9), 200 * ones (3));
assert (volume_filter (uint8 (9 * ones (3)), midk (1), 1), true (3));
disp ("general kernels: ok");
