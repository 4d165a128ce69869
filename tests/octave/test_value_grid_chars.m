## value_grid_chars: messages, fields worked by hand, the named forms, and a
## large random matrix read back with str2double.
count = "Bad number of input/output arguments.";
expect_call_error (count, 0, "value_grid_chars");
expect_call_error (count, 0, "value_grid_chars", 1, 2, 3, 4, 5);
expect_call_error ("Numerical data must be double.", 0, "value_grid_chars", int32 ([1 2]));
expect_call_error ("Numerical data must be double.", 0, "value_grid_chars", single (1));
expect_call_error ("Numerical data must be double.", 0, "value_grid_chars", true);
expect_call_error ("Numerical data must be double.", 0, "value_grid_chars", "1");
expect_call_error ("Numerical data must be double.", 0, "value_grid_chars", sparse ([1 0 2]));
expect_call_error ("Numerical data must be double.", 0, "value_grid_chars", [1+2i 3]);
expect_call_error ("Input must be a MxN matrix.", 0, "value_grid_chars", ones (2, 2, 2));
try
  [a, b] = value_grid_chars (1);
  error ("two outputs accepted");
catch err
  assert (regexprep (err.message, '^value_grid_chars: ', ''), count);
end_try_catch

assert (value_grid_chars (1.5), [" 1.50e+000      " "\n"]);
assert (value_grid_chars (-2, "ignored", {}, 3), ["-2.0e+000       " "\n"]);
f = value_grid_chars (0.05);
assert (f(1:3), " 0.");
assert (! isempty (strfind (f, "e-001")));
assert (value_grid_chars ([0 Inf; -Inf NaN]),
        [" 0.0e+000       \t Inf            \n-Inf            \t NaN            \n"]);
t = value_grid_chars (reshape (1:6, 2, 3));
assert (size (t), [1 102]);
assert (t([17 34 51 68 85 102]), "\t\t\n\t\t\n");
assert (str2double (t(1:16)), 1); assert (str2double (t(18:33)), 3);
assert (str2double (t(52:67)), 2);
z = value_grid_chars ([]);
assert (class (z), "char"); assert (size (z), [0 0]);
assert (size (value_grid_chars (zeros (0, 3))), [1 0]);
assert (size (value_grid_chars (zeros (3, 0))), [1 0]);

## Random magnitudes 1e-300..1e300, both signs.
rand ("seed", 11);
R = 300; C = 200;
X = (2 * (rand (R, C) > 0.5) - 1) .* 10 .^ (600 * rand (R, C) - 300);
T = value_grid_chars (X);
assert (numel (T), 17 * R * C);
lines = strsplit (T(1:end-1), "\n");
assert (numel (lines), R);
assert (all (cellfun ("length", lines) == 17 * C - 1));
fields = reshape (T, 17, []).';                  # one row per field, row-major order
assert (all (fields(:, 17) == repmat (["\t" * ones(C - 1, 1); 10], R, 1)));
fields = fields(:, 1:16);
read = str2double (cellstr (fields));
[~, e] = max (fields == "e", [], 2);
idx = sub2ind (size (fields), repmat ((1:rows (fields)).', 1, 4), e + (1:4));
expo = str2double (cellstr (fields(idx)));
want = reshape (X.', [], 1);                     # row by row
assert (all (abs (read - want) <= 2 * 10 .^ (expo - 8)));
disp ("value_grid_chars: ok");
