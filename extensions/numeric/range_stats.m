## -*- texinfo -*-
## @deftypefn  {} {@var{R} =} range_stats (@var{X})
## @deftypefnx {} {@var{R} =} range_stats (@var{X}, @var{mode})
## Minimum, maximum and mean of @var{X} in one pass:
## @code{R = [min, max, mean, position of min, position of max, variance]}.
##
## @var{X} may have any size and the class double, single, int8, uint8,
## int16, uint16, int32, uint32 or logical.  Positions count from 1 in
## storage order (the first of equal extremes); they are @code{numel (X) + 1}
## when no extreme was found (all NaN).  NaN never becomes an extreme, but
## makes the plain mean NaN.
##
## @var{mode} (a double scalar from 0 to 7, truncated) adds:
## 1 - the variance, with the mean by the running (Welford) update;
## 4 - leave out Inf, -Inf and NaN (double and single only).
## Other values, and other kinds of second input, are ignored.
##
## An empty @var{X} gives @code{[Inf, -Inf, NaN, 0, 0, 0]}, with NaN as the
## last entry when a second input is given.
##
## Errors: "Bad number of input/output arguments.", "Invalid input class.",
## "Error creating output argument.", "Invalid data pointer in output
## argument.".
## @end deftypefn
