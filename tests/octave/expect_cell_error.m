## expect_cell_error (fn, msg, args...): fn (args...) must fail with msg.
## Octave puts the function name in front of a module's message.
function expect_cell_error (fn, msg, varargin)
  try
    feval (fn, varargin{:});
  catch err
    got = regexprep (err.message, ['^' fn ': '], '');
    if (! strcmp (got, msg))
      error ("%s: expected '%s', got '%s'", fn, msg, got);
    endif
    return;
  end_try_catch
  error ("%s: no error; expected '%s'", fn, msg);
endfunction
