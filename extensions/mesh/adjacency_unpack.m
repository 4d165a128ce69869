## -*- texinfo -*-
## @deftypefn {} {[@var{neighbours}, @var{used}] =} adjacency_unpack (@var{stream}, @var{V})
## Neighbour lists of @var{V} vertices read from a neighbour stream.
##
## @var{stream} is a uint32 array of words: for each vertex in turn its
## number of neighbours, then their 0-based indices.  @var{V} (at least 3,
## truncated toward zero) is the number of vertices to read; the stream must
## hold at least 4*@var{V} words.
##
## @var{neighbours} is a V-by-2 cell array (the form vertex_adjacency
## returns): the count of each vertex and a row of its neighbour numbers
## (each word plus 1, so 4294967295 reads as 0).  @var{used} is the number
## of words the lists occupy; words behind them are left for the caller.
##
## A count that the remaining words cannot hold is the error
## "Too little data in stream.".
## @seealso{adjacency_pack, vertex_adjacency}
## @end deftypefn
