## [m, n] = flexmask_reference (v, t, selector, form [, size]): the rules of
## the host function "flexmask" (extensions/host/FLEXMASK.md) written with
## Octave's own operations, to check the compiled one against.

function [m, n] = flexmask_reference (v, t, selector, form, varargin)
  if (nargin < 4 || nargin > 5 || nargout > 2)
    error ("flexmask: bad number of arguments.");
  endif
  if (! (islogical (v) || isnumeric (v)) || isa (v, "int64") || isa (v, "uint64") ...
      || ! isreal (v) || issparse (v) || ndims (v) > 3)
    error ("flexmask: bad volume.");
  endif
  if (! plain_scalar (t) || isnan (t))
    error ("flexmask: bad threshold.");
  endif
  if (! plain_scalar (selector) || ! any (selector == [-1 0 1 2]))
    error ("flexmask: bad selector.");
  endif
  if (! plain_scalar (form) || ! any (form == [1 2]))
    error ("flexmask: bad form.");
  endif

  d = double (v);
  switch (selector)
    case 1
      sel = d >= t;
    case -1
      sel = d <= -t;
    case 0
      sel = d >= t | d <= -t;
    otherwise
      sel = d != 0 & ! isnan (d);
  endswitch
  if (form == 1)
    r = sel;
  elseif (selector == 2)
    r = d;
  else
    r = zeros (size (d));
    r(sel) = d(sel);   # not d .* sel: 0 * Inf would give NaN
  endif

  if (nargin == 5)
    sz = varargin{1};
    ext = [size(v, 1), size(v, 2), size(v, 3)];
    if (! isa (sz, "double") || ! isreal (sz) || issparse (sz) || numel (sz) != 3 || any (sz(:)' < ext) ...
        || any (sz != fix (sz)) || any (sz > 2147483647))
      error ("flexmask: bad size.");
    endif
    sz = sz(:)';
    off = floor ((sz - ext) / 2);
    if (form == 1)
      m = false (sz);
    else
      m = zeros (sz);
    endif
    m(off(1) + (1:ext(1)), off(2) + (1:ext(2)), off(3) + (1:ext(3))) = r;
  else
    m = r;
  endif
  n = double (nnz (m));
endfunction

function r = plain_scalar (x)
  r = isa (x, "double") && isreal (x) && ! issparse (x) && isscalar (x);
endfunction
