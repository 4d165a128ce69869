## layer_composite in Octave: struct checks in order, hand-worked blends,
## and random scenes against the same single-precision blend written here.
bad = "Bad number of input/output arguments.";
grey = struct ("Pixel", uint8 ([1 2; 3 4]), "Alpha", 0.5);
s = struct ("Width", 2, "Height", 2, "Background", uint8 ([1 2 3]), "Layer", grey);
expect_call_error (bad, 1, "layer_composite");
expect_call_error (bad, 1, "layer_composite", s, s);
expect_call_error (bad, 2, "layer_composite", s);
expect_call_error ("Input must be of type struct.", 1, "layer_composite", 1);
expect_call_error ("Required field missing.", 1, "layer_composite", rmfield (s, "Width"));
expect_call_error ("Required field missing.", 1, "layer_composite", rmfield (s, "Layer"));
t = s; t.Layer = 1;
expect_call_error (".Layer field must be of type struct.", 1, "layer_composite", t);
t = s; t.Layer = struct ("Pixel", uint8 (1));
expect_call_error (".Layer field must have subfields .Pixel and .Alpha.", 1, "layer_composite", t);
t = s; t.Background = uint8 ([1 2]);
expect_call_error ("Invalid .Background field.", 1, "layer_composite", t);
t = s; t.Background = [1 2 3];
expect_call_error ("Invalid .Background field datatype.", 1, "layer_composite", t);
t = s; t.Height = [2 2];
expect_call_error ("Invalid .Height field.", 1, "layer_composite", t);
t = s; t.Height = single (2);
expect_call_error ("Invalid .Height field datatype.", 1, "layer_composite", t);
t = s; t.Width = [];
expect_call_error ("Invalid .Width field.", 1, "layer_composite", t);
t = s; t.Width = int32 (2);
expect_call_error ("Invalid .Width field datatype.", 1, "layer_composite", t);
t = s; t.Width = NaN;
expect_call_error ("Invalid .Width field.", 1, "layer_composite", t);
t = s; t.Layer.Pixel = [1 2; 3 4];
expect_call_error ("Invalid .Pixel/.Alpha field types/dims.", 1, "layer_composite", t);
t = s; t.Layer.Alpha = ones (1, 2, 2);
expect_call_error ("Invalid .Pixel/.Alpha field types/dims.", 1, "layer_composite", t);
t = s; t.Layer.Pixel = uint8 (1:5);
expect_call_error ("Invalid .Pixel/.Alpha field sizes.", 1, "layer_composite", t);
t = s; t.Layer(2).Pixel = uint8 (1:3); t.Layer(2).Alpha = 1;
expect_call_error ("Invalid .Pixel/.Alpha field sizes.", 1, "layer_composite", t);

function img = scene (w, h, bg, varargin)
  img = struct ("Width", w, "Height", h, "Background", uint8 (bg), ...
                "Layer", struct ("Pixel", {}, "Alpha", {}));
  for i = 1:2:numel (varargin)
    img.Layer(end + 1) = struct ("Pixel", uint8 (varargin{i}), "Alpha", varargin{i + 1});
  endfor
endfunction

assert (layer_composite (scene (2, 1, [10 20 30])), uint8 (cat (3, [10 10], [20 20], [30 30])));
assert (layer_composite (scene (1, 1, [10 20 30], cat (3, 7, 8, 9), 1)), uint8 (cat (3, 7, 8, 9)));
assert (layer_composite (scene (1, 1, [10 20 30], cat (3, 7, 8, 9), 0)), uint8 (cat (3, 10, 20, 30)));
assert (layer_composite (scene (1, 1, [0 0 0], 255, 0.5)), uint8 (cat (3, 128, 128, 128)));
assert (layer_composite (scene (2, 1, [0 50 100], [200 40], 1)), uint8 (cat (3, [200 40], [200 40], [200 40])));
assert (layer_composite (scene (1, 1, [100 100 100], 0, 2)), uint8 (cat (3, 157, 157, 157)));
assert (size (layer_composite (scene (3.7, 2.2, [1 2 3]))), [2 3 3]);
assert (layer_composite (scene (2, 1, [0 0 0], [100 100], [1 0], [200 200], [0.5 1])), ...
        uint8 (cat (3, [150 200], [150 200], [150 200])));

rand ("seed", 5);
h = 47; w = 53;
bg = [12 140 250];
args = {};
for i = 1:5
  if (mod (i, 2))
    px = round (255 * rand (h, w, 3));
  else
    px = round (255 * rand (h, w));
  endif
  if (i == 4)
    al = 0.3;
  else
    al = 1.4 * rand (h, w) - 0.2;
  endif
  args(end + (1:2)) = {px, al};
endfor
acc = single (repmat (reshape (bg, 1, 1, 3), h, w));
for i = 1:2:numel (args)
  a = single (args{i + 1});
  b = single (1) - a;
  p = single (args{i});
  if (size (p, 3) == 1)
    p = repmat (p, 1, 1, 3);
  endif
  acc = b .* acc + a .* p;
endfor
want = uint8 (mod (fix (double (acc) + 0.5), 256));
assert (layer_composite (scene (w, h, bg, args{:})), want);
disp ("layer_composite: ok");
