## blob_label_outputs (FILE): writes every output of blob_label for random
## volumes of assorted shapes and densities under every connectivity code
## and a few minimum sizes to FILE as raw doubles, so two builds' outputs
## can be compared byte for byte (see bench/numeric/numeric_outputs.m).
function blob_label_outputs (file)
  rand ("seed", 5);
  fid = fopen (file, "w");
  shapes = {[8 1], [1 9], [3 3], [5 7 1], [4 4 4], [9 7 5], [33 17 9], [70 65 3], [64 64 64]};
  for t = 1:numel (shapes)
    for density = [0.05 0.2 0.3 0.5 0.8]
      V = rand (shapes{t}) < density;
      for code = 1:5
        for m = [1 3]
          [cs, cv, l, c] = blob_label (V, code, m);
          cs1 = blob_label (V, code, m);
          fwrite (fid, [cs(:); double(cv(:)); l(:); vertcat(c{:})(:); cs1(:)], "double");
        endfor
      endfor
    endfor
  endfor
  fclose (fid);
endfunction
