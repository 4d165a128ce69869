## -*- texinfo -*-
## @deftypefn {} {[@var{m}, @var{n}] =} flexmask (@var{v}, @var{t}, @var{selector}, @var{form})
## @deftypefnx {} {[@var{m}, @var{n}] =} flexmask (@var{v}, @var{t}, @var{selector}, @var{form}, @var{size})
## Threshold mask (form 1) or values (form 2) of volume @var{v}; with
## @var{size} = [PX PY PZ] the result sits at offset floor((size - extents)/2)
## inside zeros.  Selector 1: v >= t; -1: v <= -t; 0: either; 2: v nonzero
## (form 2: every value as it is).  @var{n} is the number of nonzero elements
## of @var{m}.  The same rules as the stand-in host (FLEXMASK.md).
## @end deftypefn

function [m, n] = flexmask (v, t, selector, form, sz)
  if (nargin < 4 || nargin > 5 || nargout > 2)
    error ("flexmask: bad number of arguments.");
  endif
  if (! (islogical (v) || isnumeric (v)) || ! isreal (v) || issparse (v) || ndims (v) > 3)
    error ("flexmask: bad volume.");
  endif
  if (! (isa (t, "double") && isscalar (t)) || isnan (t))
    error ("flexmask: bad threshold.");
  endif
  if (! (isa (selector, "double") && isscalar (selector)) || ! any (selector == [-1 0 1 2]))
    error ("flexmask: bad selector.");
  endif
  if (! (isa (form, "double") && isscalar (form)) || ! any (form == [1 2]))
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
    ext = [size(v, 1), size(v, 2), size(v, 3)];
    if (! isa (sz, "double") || numel (sz) != 3 || any (sz(:)' < ext) ...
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
