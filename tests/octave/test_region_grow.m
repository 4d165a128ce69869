## region_grow in Octave: argument checks in order, flags, and fills equal
## to the clusters blob_label finds under the matching connectivity.
bad_count = "Bad number of input/output arguments.";
bad_args = "Invalid argument type or dimension.";
bad_start = "Bad start position given.";
bad_flag = "Invalid connectivity flag.";
v = true (3, 3, 2);
expect_call_error (bad_count, 1, "region_grow", v, [1 1 1]);
expect_call_error (bad_count, 3, "region_grow", v, [1 1 1], 1);
expect_call_error (bad_args, 1, "region_grow", true (7, 1), [1 1 1], 1);
expect_call_error (bad_args, 1, "region_grow", ones (3, 3, 2), [1 1 1], 1);
expect_call_error (bad_args, 1, "region_grow", v, [1 1], 1);
expect_call_error (bad_args, 1, "region_grow", v, single ([1 1 1]), 1);
expect_call_error (bad_args, 1, "region_grow", v, [1 1 1], [1 1]);
expect_call_error (bad_start, 1, "region_grow", v, [0.5 1 1], 9);
expect_call_error (bad_start, 1, "region_grow", v, [1 3.5 1], 1);
expect_call_error (bad_start, 1, "region_grow", v, [1 1 NaN], 1);
expect_call_error (bad_start, 1, "region_grow", true (4, 2), [1 1 2], 1);
expect_call_error (bad_flag, 1, "region_grow", v, [1 1 1], 7.5);
expect_call_error (bad_flag, 1, "region_grow", v, [1 1 1], 0.5);
expect_call_error (bad_flag, 1, "region_grow", v, [1 1 1], Inf);

two = false (3, 3, 2);
two([1 2 8 9]) = true;            # slice 1: a pair at the start column, a far pair
two(:, :, 2) = [0 0 0; 1 1 0; 0 0 0];
## {start, K, filled indices}
cases = {
  [2 1 1], 4, [1 2];
  [2 1 1], 6, [1 2];
  [2 1 1], 5, [1 2 11 14];
  [2.9 1 2], 7, [1 2 11 14];
  [1 1 1], 3, [1 2 8 9 11 14];
  [1 1 1], 1, [1 2 11 14];
  [1 1 1], 2.5, [1 2];
  [3 1 1], 3, zeros(1, 0);
};
for i = 1:rows (cases)
  [s, k, idx] = cases{i, :};
  [f, n] = region_grow (two, s, k);
  assert (class (f), "logical");
  assert (size (f), size (two));
  assert (find (f)', idx);
  assert (n, numel (idx));
endfor
d = logical ([1 0 0; 0 1 0; 0 0 1]);
assert (nnz (region_grow (d, [2 2 1], 1)), 1);
assert (nnz (region_grow (d, [2 2 1], 2)), 3);
assert (nnz (region_grow (d, [2 2 1], 3)), 3);
assert (nnz (region_grow (d, [2 2 1], 5.5)), 3);

## A fill is the blob_label cluster of its start voxel.
rand ("seed", 11);
vol = rand (15, 14, 8) > 0.55;
pairs = [1 1; 2 2; 3 3; 4 4; 6 5];
for p = 1:rows (pairs)
  [~, cv] = blob_label (vol, pairs(p, 2));
  for trial = 1:5
    idx = find (vol);
    seed = idx(1 + mod (trial * 37, numel (idx)));
    [x, y, z] = ind2sub (size (vol), seed);
    [f, n] = region_grow (vol, [x y z], pairs(p, 1));
    assert (f, cv == cv(seed));
    assert (n, nnz (f));
  endfor
endfor
disp ("region_grow: ok");
