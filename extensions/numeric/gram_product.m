## -*- texinfo -*-
## @deftypefn {} {@var{G} =} gram_product (@var{X})
## The Gram matrix @code{X' * X} of the two-dimensional double matrix
## @var{X} (m x n), an n x n double matrix.
##
## Every entry is summed over the rows in ascending order starting from 0,
## so @var{G} is exactly symmetric and the same on every machine.  An m x 0
## input gives a 0 x 0 result, a 0 x n input an n x n matrix of zeros.
##
## Errors: "Bad number of input/output arguments.", "Invalid input argument."
## (not a two-dimensional double matrix).
## @end deftypefn
