## Argument messages, threshold limits by class and kernel-size rules.
v = reshape (1:24, 2, 3, 4);
k = 0.9;

expect_error ("Bad number of input/output arguments.", v);
expect_error ("Bad number of input/output arguments.", v, k, 0, 1, 2, 3);
try
  [a, b] = volume_filter (v, k);
  error ("two outputs accepted");
catch err
  assert (regexprep (err.message, '^volume_filter: ', ''), "Bad number of input/output arguments.");
end_try_catch
out = volume_filter (v, k, 0, 1, "ignored");   # a fifth argument is ignored
assert (size (out), size (v));

expect_error ("Bad first input argument.", "text", k);
expect_error ("Bad first input argument.", {1}, k);
expect_error ("Bad first input argument.", zeros (0, 3), k);
expect_error ("Bad first input argument.", ones (2, 2, 2, 2), k);
expect_error ("Bad first input argument.", [1+2i, 3], k);
expect_error ("Bad second argument.", v, single (0.9));
expect_error ("Bad second argument.", v, int8 (1));
expect_error ("Bad second argument.", v, []);
expect_error ("Bad second argument.", v, ones (3, 3, 3, 3));
expect_error ("Invalid argument: output type.", v, k, 3.5);
expect_error ("Invalid argument: output type.", v, k, -0.1);
expect_error ("Invalid argument: output type.", v, k, NaN);
expect_error ("Invalid argument: output type.", v, k, Inf);
expect_error ("Invalid argument: output type.", v, k, [1 2]);
expect_error ("Invalid argument: output type.", v, k, single (1));
expect_error ("Invalid argument: threshold.", v, k, 0, NaN);
expect_error ("Invalid argument: threshold.", v, k, 0, -Inf);
expect_error ("Invalid argument: threshold.", v, k, 0, [1 1]);
expect_error ("Bad input class.", int64 (v), k);
expect_error ("Bad input class.", uint64 (v), k);

## Threshold limits: {class, t, accepted}
limits = {
  "logical", 0, true;  "logical", 1, true;  "logical", 1.01, false;  "logical", -0.01, false;
  "single", 3.4e38, true;  "single", 3.5e38, false;
  "int8", -128, true;  "int8", -128.01, false;  "int8", 127.49, true;  "int8", 127.5, false;
  "uint8", 0, true;  "uint8", -0.01, false;  "uint8", 255.49, true;  "uint8", 255.5, false;
  "int16", -32768, true;  "int16", 32767.5, false;  "uint16", 65535.49, true;  "uint16", 65535.5, false;
  "int32", -2147483648, true;  "int32", 2147483647.5, false;
  "uint32", 4294967295.5, true;  "uint32", 4294967295.51, false;  "uint32", -0.5, false;
  "double", 1e308, true;
};
for i = 1:rows (limits)
  [cls, t, ok] = limits{i, :};
  if (strcmp (cls, "logical"))
    vol = logical ([0 1; 1 0]);
  else
    vol = cast ([0 1; 1 0], cls);
  endif
  if (ok)
    volume_filter (vol, k, 0, t);
  else
    expect_error ("Invalid threshold value.", vol, k, 0, t);
  endif
endfor

## Kernel sizes and values
vol = rand (4, 4, 3);
expect_error ("Functionality not yet implemented.", vol, ones (1, 2));
expect_error ("Functionality not yet implemented.", vol, ones (2, 2));
expect_error ("Functionality not yet implemented.", vol, ones (1, 2, 2));
expect_error ("Bad special kernel argument.", vol, ones (3, 2));
expect_error ("Bad special kernel argument.", vol, ones (3, 3, 2));
assert (size (volume_filter (vol, ones (1, 3))), [4 4 3]);
expect_error ("Functionality not yet implemented.", vol, 5);
expect_error ("Functionality not yet implemented.", vol, 127);
expect_error ("Bad kernel value.", vol, 127.5);
expect_error ("Bad kernel value.", vol, -64.5);
expect_error ("Bad kernel value.", vol, NaN);
expect_error ("Bad kernel value.", vol, Inf);
disp ("arguments: ok");
