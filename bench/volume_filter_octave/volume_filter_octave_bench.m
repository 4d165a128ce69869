## volume_filter_octave_bench (host_program, host_module, work)
## volume_filter in Octave against convn on the replicate-padded volume and
## against the same call through our stand-in host, on 256x256x128 doubles
## with 3x3x3 and 7x7x7 kernels. Every result is compared in the same run.
function volume_filter_octave_bench (host_program, host_module, work)
  rounds = 7;   # each round times every contender once; the best round counts
  randn ("seed", 11); rand ("seed", 12);
  dims = [256 256 128];
  v = randn (dims);
  vol_path = fullfile (work, "volume.raw");
  write_raw (vol_path, v);
  printf ("%-8s %9s %9s %9s %10s %13s %16s %12s\n", "kernel", "octave", "host", "convn", ...
          "pad+convn", "convn/octave", "pad+convn/octave", "octave/host");
  ## Two general kernels, then the special kernel 68: the mask V >= 1
  ## dilated over the full 3x3x3 cube (convn of the mask for comparison).
  for n = [3 7 1]
    if (n == 1)
      k = 68;
    else
      k = 2 * rand (n, n, n) - 1;
    endif
    k_path = fullfile (work, sprintf ("kernel%d.raw", n));
    out_path = fullfile (work, sprintf ("out%d.raw", n));
    write_raw (k_path, k);
    h = (n - 1) / 2;
    ix = clamp ((1 - h):(dims(1) + h), dims(1));
    iy = clamp ((1 - h):(dims(2) + h), dims(2));
    iz = clamp ((1 - h):(dims(3) + h), dims(3));
    host_cmd = sprintf ("'%s' '%s' '%s' %d %d %d '%s' %d %d %d 0 '%s' 1", host_program, ...
                        host_module, vol_path, dims, k_path, n, n, n, out_path);

    ours = volume_filter (v, k);   # loads the modules
    t_ours = t_host = t_convn = t_pad = inf;
    for r = 1:rounds
      clear ours c;
      tic; ours = volume_filter (v, k); t_ours = min (t_ours, toc);
      [status, text] = system (host_cmd);
      if (status != 0)
        error ("host run failed: %s", text);
      endif
      t_host = min (t_host, str2double (text));
      if (n == 1)
        tic; p = v >= 1; t_pad = min (t_pad, toc);
        tic; c = convn (p, ones (3, 3, 3), "same") > 0; t_convn = min (t_convn, toc);
      else
        tic; p = v(ix, iy, iz); t_pad = min (t_pad, toc);
        tic; c = convn (p, k, "valid"); t_convn = min (t_convn, toc);
      endif
      clear p;
    endfor
    ## convn sums in its own order: equal to rounding.
    err = max (abs (ours(:) - c(:)));
    if (err > 1e-12 * max (abs (c(:))))
      error ("%dx%dx%d: volume_filter and convn differ by %g", n, n, n, err);
    endif
    ## The same core on both hosts: the very same values.
    if (! isequal (read_raw (out_path, dims, class (ours)), ours))
      error ("%dx%dx%d: Octave and our host differ", n, n, n);
    endif

    if (n == 1)
      name = "68";
    else
      name = sprintf ("%dx%dx%d", n, n, n);
    endif
    printf ("%-8s %9.3f %9.3f %9.3f %10.3f %13.2f %16.2f %12.2f\n", name, ...
            t_ours, t_host, t_convn, t_pad + t_convn, t_convn / t_ours, ...
            (t_pad + t_convn) / t_ours, t_ours / t_host);
  endfor
  printf (["seconds, best of %d; values compared (convn to rounding, our host exactly).\n" ...
           "For 68, pad is the mask V >= 1 and convn its dilation with ones(3,3,3).\n" ...
           "convn/octave above 1: volume_filter is faster; octave/host: the target is at most 1.2\n"], ...
          rounds);
endfunction

function i = clamp (i, n)
  i = min (max (i, 1), n);
endfunction

function write_raw (path, a)
  f = fopen (path, "w");
  fwrite (f, a, "double");
  fclose (f);
endfunction

function a = read_raw (path, dims, cls)
  f = fopen (path, "r");
  if (strcmp (cls, "logical"))
    a = reshape (fread (f, Inf, "uint8=>uint8"), dims) != 0;
  else
    a = reshape (fread (f, Inf, "double=>double"), dims);
  endif
  fclose (f);
endfunction
