## -*- texinfo -*-
## @deftypefn {} {@var{S} =} rank_concordance (@var{X}, @var{dim})
## Signs of all pairwise differences along dimension @var{dim} of the
## numeric array @var{X} (double, single, int8 to uint32): each fibre of N
## values becomes @code{N*(N-1)/2} values @code{sign (x(b) - x(a))} for the
## pairs (1,2), (1,3), @dots{}, (1,N), (2,3), @dots{}, (N-1,N).
##
## Multiplying the results for two variables element by element and summing
## gives the concordant minus discordant pair count of Kendall's tau.  Ties
## give 0; a NaN difference gives 0.  @var{dim} is truncated; a fibre of
## length 0 or 1 gives an empty result.
##
## Errors: "Bad number of input/output arguments." (not two inputs and one
## output), "Invalid dim argument dims/class.", "Bad dim argument.",
## "Invalid input class.", "Error creating output argument.".
## @end deftypefn
