## expect_error (msg, args...): volume_filter (args...) must fail with msg.
## Octave puts the function name in front of a module's message.
function expect_error (msg, varargin)
  try
    volume_filter (varargin{:});
  catch err
    got = regexprep (err.message, '^volume_filter: ', '');
    if (! strcmp (got, msg))
      error ("expected '%s', got '%s'", msg, got);
    endif
    return;
  end_try_catch
  error ("no error; expected '%s'", msg);
endfunction
