## matrix_factor_outputs (FILE): writes U, S and V of matrix_factor for many
## random well-posed matrices (assorted shapes, scales and signs) to FILE as
## raw doubles, so two builds' outputs can be compared byte for byte:
##   octave-cli --eval "addpath OLD; matrix_factor_outputs ('old.bin')"
##   octave-cli --eval "addpath NEW; matrix_factor_outputs ('new.bin')"
##   cmp old.bin new.bin
function matrix_factor_outputs (file)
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
  fclose (fid);
endfunction
