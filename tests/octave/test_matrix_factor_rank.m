## matrix_factor on exactly rank-deficient matrices against Octave's svd:
## the zero singular values, orthogonal factors and X rebuilt from them.
1;
function check (X)
  [m, n] = size (X);
  [U, S, V] = matrix_factor (X);
  assert (all (isfinite ([U(:); S(:); V(:)])));
  nx = max (norm (X, "fro"), realmin);
  assert (norm (U * S * V' - X, "fro") <= 1e-12 * nx);
  assert (norm (U' * U - eye (m), Inf) <= 1e-12);
  assert (norm (V' * V - eye (n), Inf) <= 1e-12);
  p = min (m, n);
  on_diagonal = sub2ind ([m n], 1:p, 1:p);
  off = S;  off(on_diagonal) = 0;
  assert (off, zeros (m, n));
  d = S(on_diagonal)';
  assert (all (d >= 0));
  assert (sort (d(:), "descend"), svd (X), 1e-12 * nx);
endfunction

randn ("seed", 7);
integer = @(m, n) round (4 * randn (m, n));
## Powers of two make the columns of a rank-1 product exact multiples.
powers = @(m, n) 2 .^ randi ([-2 2], m, n) .* sign (randn (m, n));
cases = {[1 2; 2 4; 3 6], [1 2 3; 2 4 6], ones(4, 3), ones(3, 5), [1 1; 1 1], magic(4), ...
         [1 2 0; 3 4 0; 5 6 0], [0 0 0; 1 2 3; 4 5 6], [1 1 2; 3 3 4; 5 5 6; 7 7 8], ...
         zeros(3, 1), [0; 0; 2], [0 3 0]};
for r = [1 2]
  for shape = [6 4; 4 6; 9 9; 12 5; 5 12]'
    cases{end + 1} = integer (shape(1), r) * powers (r, shape(2));
    cases{end + 1} = integer (shape(1), r) * integer (r, shape(2));
  endfor
endfor
for n = [3 5 8]
  A = integer (n, n - 1) * integer (n - 1, n);   # rank n - 1
  cases(end + 1 : end + 4) = {A, [A; A(1, :)], [A, A(:, 2)], [A(:, 1:end-1), zeros(n, 1)]};
endfor
B = randn (7, 4);
cases(end + 1 : end + 5) = {B(:, [1 2 2 3 3 3]), [B, 2 * B(:, 1), -0.5 * B(:, 3)], ...
                            [B, zeros(7, 2)], [B; zeros(2, 4)], zeros(3, 4)};
for i = 1:numel (cases)
  check (cases{i});
  check (cases{i}');
endfor
