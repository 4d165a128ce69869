## -*- texinfo -*-
## @deftypefn {} {@var{stream} =} adjacency_pack (@var{neighbours})
## A neighbour cell array written as a neighbour stream.
##
## @var{neighbours} is a V-by-2 cell array as vertex_adjacency returns it;
## column 2 of every row must be a double row of 1 to 36 neighbour numbers
## (column 1 is not read).  @var{stream} is a 1-by-S uint32 row holding, for
## each vertex in turn, the length of its row and then each neighbour number
## minus 1 (so 0 is stored as 4294967295).  S is V plus all row lengths.
## @seealso{adjacency_unpack, vertex_adjacency}
## @end deftypefn
