## blob_label in Octave: argument checks, silent defaults, hand-worked
## clusters under every code, and the four outputs consistent with each
## other on a random volume.
bad_count = "Bad number of input/output arguments.";
bad_volume = "Invalid argument type or dimension.";
v = false (2, 2, 2); v(1) = true; v(8) = true;
expect_call_error (bad_count, 0, "blob_label");
expect_call_error (bad_count, 5, "blob_label", v);
expect_call_error (bad_volume, 1, "blob_label", true (7, 1));
expect_call_error (bad_volume, 1, "blob_label", ones (2, 2, 2));
expect_call_error (bad_volume, 1, "blob_label", true (2, 2, 2, 2));
expect_call_error (bad_volume, 1, "blob_label", sparse (true (4, 4)));
blob_label (v, 2, 1, "ignored");

## {volume, k, m, sizes}
c = false (2, 2, 2); c([1 8]) = true;        # corner pair
e = false (2, 2, 2); e([1 4]) = true;        # in-slice diagonal pair
col = false (2, 2, 3); col(1, 1, :) = true;  # column through slices
drop = logical ([1 0 0 1; 1 0 0 1; 0 0 1 1]');
cases = {
  c, 1, 1, [1 1];  c, 2, 1, [1 1];  c, 3, 1, 2;
  e, 1, 1, [1 1];  e, 2, 1, 2;  e, 4, 1, [1 1];  e, 5, 1, 2;
  col, 4, 1, [1 1 1];  col, 1, 1, 3;  col, 5, 1, [1 1 1];
  drop, 1, 3, 4;  drop, 1, 2, [2 4];
  logical([1 1 0 1 0 1 1 1 0]), 3, 1, [2 1 3];
  logical([1 1 0 1 0 1 1 1 0]'), 5, 1, [2 1 3];
  false(3, 3), 2, 1, zeros(1, 0);
};
for i = 1:rows (cases)
  [vol, k, m, sizes] = cases{i, :};
  got = blob_label (vol, k, m);
  if (! isequal (got, sizes))
    error ("case %d: sizes %s, expected %s", i, mat2str (got), mat2str (sizes));
  endif
endfor

## Silent defaults: k = 7, NaN, a single or a pair mean 2; m = 0 or above
## half the elements mean 1.
p = false (3, 3, 3); p([1 5 10 18]) = true;
[~, cv2] = blob_label (p, 2);
for k = {7, NaN, single(1), [1 1], "1", 0.99}
  [~, cv] = blob_label (p, k{1});
  assert (cv, cv2);
endfor
for k = [1 3 4 5]
  [~, cv] = blob_label (p, k);
  assert (! isequal (cv, cv2));
endfor
assert (blob_label (drop, 1, 0), [2 4]);
assert (blob_label (drop, 1, 6.5), [2 4]);
assert (blob_label (drop, 1, 6), zeros (1, 0));

## Checkerboard under code 1: one cluster per set voxel.
[x, y, z] = ndgrid (1:9, 1:8, 1:7);
board = mod (x + y + z, 2) == 1;
[cs, cv] = blob_label (board, 1);
assert (numel (cs), nnz (board));
assert (cv(board)', uint32 (1:nnz (board)));

## The outputs agree with each other.
rand ("seed", 7);
vol = rand (17, 15, 9) > 0.6;
for k = 1:5
  [cs, cv, l, c] = blob_label (vol, k, 2);
  assert (class (cs), "double");
  assert (class (cv), "uint32");
  assert (size (cv), size (vol));
  n = numel (cs);
  assert (max ([0; cv(:)]), uint32 (n));
  assert (cs, accumarray (double (cv(cv > 0)), 1, [n 1])');
  idx = find (cv);
  [xi, yi, zi] = ind2sub (size (vol), idx);
  assert (l, [xi yi zi double(cv(idx))]);
  assert (size (c), [1 n]);
  for j = 1:n
    assert (c{j}, l(l(:, 4) == j, 1:3));
  endfor
  assert (all (vol(idx)));
  ## Labels in order of each cluster's first voxel.
  [~, first] = unique (double (cv(idx)), "first");
  assert (issorted (first));
endfor
disp ("blob_label: ok");
