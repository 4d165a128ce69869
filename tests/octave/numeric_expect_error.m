## numeric_expect_error (fn, nout, msg, args...): calling fn with args and
## nout outputs must fail with msg. Octave puts "fn: " in front of a
## module's message.
function numeric_expect_error (fn, nout, msg, varargin)
  try
    out = cell (1, nout);
    if (nout == 0)
      feval (fn, varargin{:});
    else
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
