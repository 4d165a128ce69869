## -*- texinfo -*-
## @deftypefn  {} {@var{i} =} leading_index (@var{X})
## @deftypefnx {} {@var{i} =} leading_index (@var{X}, @var{s})
## @deftypefnx {} {[@var{i}, @var{sub}] =} leading_index (@dots{})
## Linear index of the first non-zero element of @var{X}, and optionally
## the row @var{sub} of its subscripts (one per dimension of @var{X}).
##
## A double scalar @var{s} >= 1 starts the search forward at element
## @var{s}; @var{s} <= -1 searches backward from element
## @code{numel (X) + 1 + s} (-1 is the last element).  Other second inputs
## are ignored.  Both outputs are empty (0 x 0) when nothing is found.
##
## Zero is decided by class: double elements equal to 0 (so -0 is zero and
## NaN is not); single and 32-bit integers by all-zero bits (a single -0 is
## not zero); 16- and 8-bit integers and logical by their bits.
##
## Errors: "Bad number of input/output arguments.", "Invalid start index
## given.", "Invalid input class.", "Error allocating 1x1 output argument.",
## "Error addressing 1x1 output argument.", "Error allocating 1xN output
## argument.", "Error addressing 1xN output argument.".
## @end deftypefn
