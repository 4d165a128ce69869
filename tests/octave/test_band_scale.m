## band_scale and band_palette in Octave: argument checks in order, the
## threshold normalisation, tails, infinities and NaN, table rows and bytes.
bad = "Bad number of input/output arguments.";
m = magic (4);
expect_call_error (bad, 1, "band_scale", m, 1);
expect_call_error (bad, 2, "band_scale", m, 1, 2);
expect_call_error ("Input map must be of type double.", 1, "band_scale", single (m), 1, 2);
expect_call_error ("Input map must be of type double.", 1, "band_scale", m > 2, 1, 2);
expect_call_error ("Input map must be 2D or 3D.", 1, "band_scale", ones (2, 2, 2, 2), 1, 2);
expect_call_error ("Input lt must be of type double.", 1, "band_scale", m, int8 (1), 2);
expect_call_error ("Input lt must be 1x1.", 1, "band_scale", m, [1 2], 2);
expect_call_error ("Input ut must be of type double.", 1, "band_scale", m, 1, single (2));
expect_call_error ("Input ut must be 1x1.", 1, "band_scale", m, 1, []);

v = [3.5 7 1 -3.5 -9 0 5 NaN Inf -Inf];
expect = [0.5 1 0 -0.5 -1 0 1 0 0 0];
## {lt, ut}: all give the same band
for t = {{2, 5}, {5, 2}, {-2, 5}, {2, -5}}
  got = band_scale (v, t{1}{:});
  assert (got, expect, 1e-12);
  assert (got(abs (expect) == 1 | expect == 0), expect(abs (expect) == 1 | expect == 0));
endfor
assert (band_scale ([3+1e-7 4 2.99], 3, 3), [1 1 0]);
assert (band_scale ([1.5e-7 2e-7 -1.5e-7], 0, 0), [0.5 1 -0.5], 1e-5);
assert (band_scale (v, 2, 5, 1), [0.5 1 0 0 0 0 1 0 0 0], 1e-12);
assert (band_scale (v, 2, 5, 2), [0 0 0 -0.5 -1 0 0 0 0 0], 1e-12);
assert (band_scale (v, 2, 5, 4), zeros (1, 10));
assert (band_scale (v, 2, 5, NaN), zeros (1, 10));
assert (band_scale (v, 2, 5, "1"), band_scale (v, 2, 5));
assert (band_scale (v, 2, 5, int8 (1)), band_scale (v, 2, 5));
assert (size (band_scale (ones (3, 4, 2), 1, 2)), [3 4 2]);
assert (band_scale (-NaN (2), 1, 2), zeros (2));   # another NaN pattern

## band_palette
bad = "Bad number of input arguments.";
lut = [1:6; 10:10:60; 20:20:120]';
expect_call_error (bad, 1, "band_palette", m);
expect_call_error (bad, 1, "band_palette", m, lut, lut);
expect_call_error ("Input map must be of type double.", 1, "band_palette", single (m), lut);
expect_call_error ("Input map must be 2D.", 1, "band_palette", ones (2, 2, 2), lut);
expect_call_error ("LUT must be of type double.", 1, "band_palette", m, uint8 (lut));
expect_call_error ("LUT must be 2D.", 1, "band_palette", m, ones (6, 3, 2));
expect_call_error ("LUT must be of size Cx3.", 1, "band_palette", m, ones (6, 4));
expect_call_error ("LUT must contain even number of colors.", 1, "band_palette", m, ones (5, 3));
expect_call_error ("Only up to 120 colors (per tail) supported.", 1, "band_palette", m, ones (242, 3));
band_palette (m, ones (240, 3));

values = [0.5 0.4 1.7 1 -0.5 -1 -0.4 -7 0 NaN Inf -Inf -NaN];
rows_of = [2 1 3 3 5 6 4 6 0 0 0 0 0];
rgb = band_palette (values, lut);
assert (class (rgb), "uint8");
assert (size (rgb), [1 numel(values) 3]);
assert (squeeze (double (rgb))', [rows_of; 10 * rows_of; 20 * rows_of]);
bytes = band_palette (0.5, [300 -1 255.9; 0 0 0]);
assert (squeeze (bytes)', uint8 ([44 255 255]));
assert (band_palette ([0.5 -1; 1 2], zeros (0, 3)), zeros (2, 2, 3, "uint8"));
disp ("band_scale, band_palette: ok");
