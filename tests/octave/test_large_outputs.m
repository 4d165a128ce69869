1;  # a script that defines a function first
## Results of 1 MiB and more are made by Octave's own zeros/false instead of
## mxCreate* (so that Octave need not copy them): the same values, classes
## and extents as the small ones, and a user's zeros.m or false.m changes
## nothing.
function r = replicated (v, h)
  [X, Y, Z] = size (v);
  r = v(min (max ((1 - h):(X + h), 1), X), min (max ((1 - h):(Y + h), 1), Y), ...
        min (max ((1 - h):(Z + h), 1), Z));
endfunction

randn ("seed", 21); rand ("seed", 22);
v = randn (72, 64, 32);                 # 1.1 MiB of doubles
k = rand (3, 3, 3) - 0.5;
expected = convn (replicated (v, 1), k, "valid");
tol = 1e-12 * max (abs (expected(:)));
as_double = volume_filter (v, k);
assert (class (as_double), "double");
assert (as_double, expected, tol);
got = volume_filter (v, k, 3);
assert (class (got), "single");
assert (got, single (as_double));
got = volume_filter (v, k, 1, 0.2);
assert (class (got), "logical");
assert (got, as_double >= 0.2);

v16 = int16 (round (1000 * randn (128, 64, 64)));   # 1 MiB of int16
mid = zeros (3, 3, 3); mid(2, 2, 2) = 2;
got = volume_filter (v16, mid);
assert (class (got), "int16");
assert (got, int16 (2 * double (v16)));

## Dilation (code 4, 27-point) of a sparse 1 M-element mask.
m = rand (128, 128, 64) > 0.98;
got = volume_filter (m, 4);
assert (got, convn (double (m), ones (3, 3, 3), "same") > 0);

## flexmask's padded results of either form, also against the reference.
[b, n] = flexmask (v, 0, 2, 2, [76 66 34]);
[values, rn] = flexmask_reference (v, 0, 2, 2, [76 66 34]);
assert (b, values);
assert (n, rn);
[b, n] = flexmask (m, 1, 1, 1, [130 130 66]);
[mask, rn] = flexmask_reference (m, 1, 1, 1, [130 130 66]);
assert (b, mask);
assert (n, rn);

## A user's zeros and false that do not give zeros are not used.
shadow = tempname ();
mkdir (shadow);
unwind_protect
  fid = fopen (fullfile (shadow, "zeros.m"), "w");
  fprintf (fid, "function z = zeros (varargin)\n  z = ones (varargin{:});\nendfunction\n");
  fclose (fid);
  fid = fopen (fullfile (shadow, "false.m"), "w");
  fprintf (fid, "function z = false (varargin)\n  z = true (varargin{:});\nendfunction\n");
  fclose (fid);
  warning ("off", "Octave:shadowed-function");
  addpath (shadow);
  assert (all (zeros (2) (:) == 1));   # the shadow is in force
  assert (flexmask (v, 0, 2, 2, [76 66 34]), values);
  assert (flexmask (m, 1, 1, 1, [130 130 66]), mask);
  assert (volume_filter (v, k), as_double);
unwind_protect_cleanup
  rmpath (shadow);
  confirm_recursive_rmdir (false, "local");
  rmdir (shadow, "s");
end_unwind_protect
disp ("large outputs: ok");
