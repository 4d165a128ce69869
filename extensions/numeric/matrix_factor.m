## -*- texinfo -*-
## @deftypefn {} {[@var{U}, @var{S}, @var{V}] =} matrix_factor (@var{X})
## Full singular value decomposition of the real double matrix @var{X}
## (m x n, non-empty): @code{X = U * S * V'} with @var{U} (m x m) and
## @var{V} (n x n) orthogonal and @var{S} (m x n) zero except for the
## non-negative singular values on its diagonal.
##
## The values are computed by Householder bidiagonalisation and implicitly
## shifted QR steps and are NOT sorted: they stand in the order the
## iteration leaves them.  A wide @var{X} (m < n) is factorised through its
## transpose.  When a singular value does not converge within 30 QR steps
## (for instance when @var{X} holds NaN), or no working memory is left, the
## outputs hold what was reached and a warning says so.
##
## Errors: "Bad number of input/output arguments." (not one input and three
## outputs), "Invalid input argument." (not a non-empty two-dimensional
## double matrix), "Error allocating space for matrix transpose.".
## @end deftypefn
