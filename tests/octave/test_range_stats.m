## range_stats edge cases, every class, and agreement with min/max/mean/var.
assert (range_stats ([3 1 4 1 5]), [1 5 2.8 2 5 0]);
assert (range_stats ([3 1 4 1 5], 1), [1 5 2.8 2 5 3.2], 1e-15);
r = range_stats ([1 NaN 3], 0);
assert (r([1 2 4 5 6]), [1 3 1 3 0]);  assert (isnan (r(3)));
assert (range_stats ([1 NaN 3], 4), [1 3 2 1 3 0]);
assert (range_stats (int8 ([4 -3 0 7]), 4), [-3 7 2 2 4 0]);   # mode reduced to 0
r = range_stats (5, 1);
assert (r(1:5), [5 5 5 1 1]);  assert (isnan (r(6)));
assert (range_stats ([]), [Inf -Inf NaN 0 0 0]);
assert (range_stats ([], 3), [Inf -Inf NaN 0 0 NaN]);
assert (range_stats ('', 3), [Inf -Inf NaN 0 0 NaN]);            # class not examined
r = range_stats ([NaN NaN]);
assert (r(4:5), [3 3]);
assert (range_stats ([3 1 4 1 5], 9), [1 5 2.8 2 5 0]);
assert (range_stats ([3 1 4 1 5], -1), [1 5 2.8 2 5 0]);
assert (range_stats ([3 1 4 1 5], "x"), [1 5 2.8 2 5 0]);
assert (range_stats ([Inf 2 -Inf], 5), [2 2 2 2 2 NaN]);

classes = {"double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32"};
x = [7 3 9 3 1 9 4];
for i = 1:numel (classes)
  v = cast (x, classes{i});
  r = range_stats (reshape (v, [1 7 1]), 1);
  assert (r, [1 9 mean(x) 5 3 var(x)], 1e-12);
endfor
assert (range_stats (logical ([0 1 1 0])), [0 1 0.5 1 2 0]);
rand ("seed", 7);
X = randn (40, 30, 2);
r = range_stats (X, 1);
[mn, imn] = min (X(:));  [mx, imx] = max (X(:));
assert (r, [mn mx mean(X(:)) imn imx var(X(:))], 1e-12);

expect_call_error ("Invalid input class.", 1, "range_stats", "abc");
expect_call_error ("Invalid input class.", 1, "range_stats", {1});
expect_call_error ("Invalid input class.", 1, "range_stats", int64 ([1 2]));
expect_call_error ("Bad number of input/output arguments.", 1, "range_stats");
expect_call_error ("Bad number of input/output arguments.", 1, "range_stats", 1, 2, 3);
expect_call_error ("Bad number of input/output arguments.", 2, "range_stats", 1);
