## expect_call_error (msg, nout, fn, args...): [out{1:nout}] = fn (args...)
## must fail with msg (nout 0: called without outputs). Octave puts the
## function name in front of a module's message.
function expect_call_error (msg, nout, fn, varargin)
  try
    if (nout == 0)
      feval (fn, varargin{:});
    else
      out = cell (1, nout);
      [out{:}] = feval (fn, varargin{:});
    endif
  catch err
    got = regexprep (err.message, ['^' fn ': '], '');
    if (! strcmp (got, msg))
      error ("%s: expected '%s', got '%s'", fn, msg, got);
    endif
    return;
  end_try_catch
  error ("%s: no error; expected '%s'", fn, msg);
endfunction
