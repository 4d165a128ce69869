## mesh_expect_error (msg, nout, fname, args...): [out{1:nout}] = fname (args...)
## must fail with msg (Octave may put "fname: " in front of it).
function mesh_expect_error (msg, nout, fname, varargin)
  out = cell (1, max (nout, 1));
  try
    if (nout == 0)
      feval (fname, varargin{:});
    else
      [out{1:nout}] = feval (fname, varargin{:});
    endif
  catch err
    got = regexprep (err.message, ['^' fname ': '], '');
    if (! strcmp (got, msg))
      error ("%s: expected '%s', got '%s'", fname, msg, got);
    endif
    return;
  end_try_catch
  error ("%s: no error; expected '%s'", fname, msg);
endfunction
