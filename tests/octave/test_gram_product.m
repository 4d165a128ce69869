## gram_product against X' * X, exact symmetry, empty shapes and messages.
X = [1 2; 3 4; 5 6];
assert (gram_product (X), X' * X);
rand ("seed", 5);
X = rand (4, 7);
G = gram_product (X);
assert (G, X' * X, 1e-14);
assert (G, G');                    # exactly symmetric
X = rand (300, 37) - 0.5;
G = gram_product (X);
ref = zeros (37);
for i = 1:37
  for j = i:37
    s = 0;
    for k = 1:300
      s += X(k, i) * X(k, j);
    endfor
    ref(i, j) = s;  ref(j, i) = s;
  endfor
endfor
assert (G, ref);                   # bit for bit: the same order of sums
assert (gram_product (zeros (0, 3)), zeros (3));
assert (size (gram_product (zeros (4, 0))), [0 0]);
expect_call_error ("Invalid input argument.", 1, "gram_product", ones (2, 2, 2));
expect_call_error ("Invalid input argument.", 1, "gram_product", single (X));
expect_call_error ("Bad number of input/output arguments.", 1, "gram_product", X, X);
expect_call_error ("Bad number of input/output arguments.", 2, "gram_product", X);
