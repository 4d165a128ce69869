## matrix_factor against Octave's svd: many shapes, the 1x1 cases, order of
## the values, the transpose path, messages and the non-convergence warning.
rand ("seed", 3); randn ("seed", 3);
shapes = {1 1; 2 1; 1 3; 3 2; 2 3; 6 6; 20 7; 7 20; 60 45; 45 60; 120 80; 300 200};
for i = 1:rows (shapes)
  [m, n] = shapes{i, :};
  for scale = [1 1e-100 1e100 1e200]
    X = randn (m, n) * scale;
    [U, S, V] = matrix_factor (X);
    assert (size (U), [m m]);  assert (size (S), [m n]);  assert (size (V), [n n]);
    nx = norm (X, "fro");
    assert (norm (U * S * V' - X, "fro") <= 1e-12 * nx);
    assert (norm (U' * U - eye (m), Inf) <= 1e-12);
    assert (norm (V' * V - eye (n), Inf) <= 1e-12);
    p = min (m, n);
    on_diagonal = sub2ind ([m n], 1:p, 1:p);
    d = S(on_diagonal)';
    off = S;  off(on_diagonal) = 0;
    assert (off, zeros (m, n));
    assert (all (d >= 0));
    assert (sort (d, "descend"), svd (X), 1e-12 * nx);
  endfor
endfor

## Rank-deficient, zero and diagonal inputs.
X = randn (30, 4) * randn (4, 25);
[U, S, V] = matrix_factor (X);
assert (norm (U * S * V' - X, "fro") <= 1e-12 * norm (X, "fro"));
assert (sort (diag (S), "descend"), svd (X), 1e-12 * norm (X, "fro"));
[U, S, V] = matrix_factor (zeros (4, 3));
assert (S, zeros (4, 3));
assert (U' * U, eye (4), 1e-15);  assert (V' * V, eye (3), 1e-15);
[U, S, V] = matrix_factor (diag ([1 3]));
assert (diag (S)', [1 3]);        # not sorted

## 1x1: exact.
[U, S, V] = matrix_factor (2.5);   assert ([U S V], [-1 2.5 -1]);
[U, S, V] = matrix_factor (-4);    assert ([U S V], [-1 4 1]);
[U, S, V] = matrix_factor (0);     assert ([U S V], [1 0 1]);

## Messages.
X = magic (3);
expect_call_error ("Bad number of input/output arguments.", 2, "matrix_factor", X);
expect_call_error ("Bad number of input/output arguments.", 3, "matrix_factor", X, X);
expect_call_error ("Invalid input argument.", 3, "matrix_factor", zeros (0, 3));
expect_call_error ("Invalid input argument.", 3, "matrix_factor", ones (2, 2, 2));
expect_call_error ("Invalid input argument.", 3, "matrix_factor", single (X));
expect_call_error ("Invalid input argument.", 3, "matrix_factor", int8 (X));
expect_call_error ("Invalid input argument.", 3, "matrix_factor", sparse (X));

## A NaN keeps the iteration from converging: outputs with a warning.
lastwarn ("");
[U, S, V] = matrix_factor ([1 NaN; 2 3]);
assert (size (S), [2 2]);
assert (! isempty (strfind (lastwarn (), "No convergence within 30 QR steps (result 1)")));
