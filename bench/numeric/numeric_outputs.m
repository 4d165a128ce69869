## numeric_outputs (FILE): writes the outputs of matrix_factor (U, S, V) for
## many random well-posed matrices, and of range_stats in every mode for
## random arrays of every class, to FILE as raw doubles, so two builds'
## outputs can be compared byte for byte:
##   octave-cli --eval "addpath OLD; numeric_outputs ('old.bin')"
##   octave-cli --eval "addpath NEW; numeric_outputs ('new.bin')"
##   cmp old.bin new.bin
function numeric_outputs (file)
  randn ("seed", 11);  rand ("seed", 11);
  fid = fopen (file, "w");
  for t = 1:3000
    m = randi (12);  n = randi (12);
    X = randn (m, n) * 10 ^ (4 * randn ());
    if (mod (t, 5) == 0)
      X = round (9 * rand (m, n)) + eye (m, n);   # small integers
    endif
    [U, S, V] = matrix_factor (X);
    fwrite (fid, [U(:); S(:); V(:)], "double");
  endfor
  for shape = [60 40; 40 60; 100 100; 150 30]'
    [U, S, V] = matrix_factor (randn (shape'));
    fwrite (fid, [U(:); S(:); V(:)], "double");
  endfor
  classes = {"double", "single", "int8", "uint8", "int16", "uint16", "int32", "uint32", "logical"};
  for t = 1:600
    n = [randi(10), randi(300), randi(5000), 100000, 1000000](mod (t, 5) + 1);
    X = randn (n, 1) * 10 ^ (3 * randn ()) + 10 ^ (3 * randn ()) * (mod (t, 3) - 1);
    if (mod (t, 7) == 0)
      X(randperm (n, ceil (n / 10))) = [NaN, Inf, -Inf](randi (3));
    endif
    cls = classes{mod (t, numel (classes)) + 1};
    if (strcmp (cls, "logical"))
      X = X > 0;
    elseif (! any (strcmp (cls, {"double", "single"})))
      X = cast (X, cls);
    endif
    for mode = 0:5
      fwrite (fid, range_stats (X, mode), "double");
    endfor
  endfor
  fclose (fid);
endfunction
