% FLEXMASK  Threshold mask, or values, of a volume, optionally inside a zero frame.
%
%   M = flexmask(V, t, selector, form)
%   M = flexmask(V, t, selector, form, size)
%   [M, N] = flexmask(...)
%
%   The host function that volume_filter calls by name; compiled from the
%   same source as the marlin stand-in host's own "flexmask".
%
%   Inputs
%     V         logical or numeric array (double, single, 8- to 32-bit
%               integers), real, full, at most 3-D. Every value is compared
%               as a double; NaN is never selected.
%     t         double scalar threshold, not NaN.
%     selector  double scalar choosing the elements:
%                  1   V >= t        (positive tail)
%                 -1   V <= -t       (negative tail)
%                  0   V >= t or V <= -t (both tails)
%                  2   V nonzero and not NaN
%     form      double scalar: 1 for a logical mask (true where selected),
%               2 for doubles (the value where selected, else 0; with
%               selector 2 every value as it is, NaN included).
%     size      1x3 double [PX PY PZ] of whole numbers, each at least the
%               matching extent of V and at most 2147483647.
%
%   Outputs
%     M  logical (form 1) or double (form 2). Without size it has the
%        extents of V; with size it is PX x PY x PZ, holds the result for V
%        at offset floor(([PX PY PZ] - [X Y Z]) / 2) and zeros elsewhere.
%     N  double scalar: the number of nonzero elements of M.
%
%   Errors
%     "flexmask: bad number of arguments."  not 4 or 5 inputs, or more than 2 outputs
%     "flexmask: bad volume."     V of another class, complex, sparse or above 3-D
%     "flexmask: bad threshold."  t not a real double scalar, or NaN
%     "flexmask: bad selector."   selector not one of -1, 0, 1, 2
%     "flexmask: bad form."       form not 1 or 2
%     "flexmask: bad size."       size not 3 doubles, not whole, too small or too large
%     "flexmask: out of memory."  the result cannot be created
%
%   Example
%     V = magic(4);
%     [M, N] = flexmask(V, 10, 1, 1)          % V >= 10: N is 7
%     B = flexmask(V, 0, 2, 2, [6 6 3]);      % V inside a zero frame
%     B(2:5, 2:5, 2)                          % is V again
%
%   See also volume_filter.
