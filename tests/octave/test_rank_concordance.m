## rank_concordance: layouts, ties, classes, messages, and Kendall's tau from
## the sum of sign products (against kendall on data without ties).
assert (rank_concordance ([3 1 2], 2), [-1 -1 1]);
assert (rank_concordance ([3; 1; 2], 1), [-1; -1; 1]);
assert (size (rank_concordance ([3; 1; 2], 2)), [3 0]);
assert (rank_concordance ([1 3 2; 5 5 4], 2), [1 1 -1; 0 -1 -1]);
assert (rank_concordance ([3; 1; 2], 1.7), [-1; -1; 1]);   # dim truncated
expect_call_error ("Bad dim argument.", 1, "rank_concordance", [3 1 2], 2.5);  # above ndims
assert (rank_concordance ([2 2 1], 2), [0 -1 -1]);
assert (rank_concordance (uint32 ([0 4294967295]), 2), 1);
assert (rank_concordance ([1 NaN 3], 2), [0 1 0]);
classes = {"double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32"};
for k = 1:numel (classes)
  assert (rank_concordance (cast ([4 9 1 9], classes{k}), 2), [1 -1 1 -1 0 1]);
endfor
X = reshape (1:24, 2, 3, 4);
S = rank_concordance (X, 3);
assert (size (S), [2 3 6]);
assert (all (S(:) == 1));

rand ("seed", 1);
n = 40;
x = randperm (n)';  y = x + 8 * randn (n, 1);
P = n * (n - 1) / 2;
tau = sum (rank_concordance (x, 1) .* rank_concordance (y, 1)) / P;
assert (tau, kendall (x, y), 1e-12);
cnt = 0;
for i = 1:n
  for j = i+1:n
    cnt += sign (x(j) - x(i)) * sign (y(j) - y(i));
  endfor
endfor
assert (tau, cnt / P, 1e-15);

expect_call_error ("Bad number of input/output arguments.", 0, "rank_concordance", x, 1);
expect_call_error ("Bad number of input/output arguments.", 1, "rank_concordance", x);
expect_call_error ("Invalid dim argument dims/class.", 1, "rank_concordance", "abc", 1);
expect_call_error ("Invalid dim argument dims/class.", 1, "rank_concordance", true (1, 3), 1);
expect_call_error ("Invalid dim argument dims/class.", 1, "rank_concordance", x, [1 2]);
expect_call_error ("Invalid dim argument dims/class.", 1, "rank_concordance", x, int8 (1));
for d = {0, 3, NaN, Inf, 0.5}
  expect_call_error ("Bad dim argument.", 1, "rank_concordance", [1 2 3], d{1});
endfor
expect_call_error ("Invalid input class.", 1, "rank_concordance", int64 ([1 2]), 2);
