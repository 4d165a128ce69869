## -*- texinfo -*-
## @deftypefn  {} {@var{neighbours} =} vertex_adjacency (@var{V}, @var{triangles})
## @deftypefnx {} {[@var{neighbours}, @var{bad}] =} vertex_adjacency (@dots{})
## @deftypefnx {} {[@var{neighbours}, @var{bad}, @var{tri}] =} vertex_adjacency (@dots{})
## Neighbours of every vertex of a triangle mesh, in ring order.
##
## @var{V} is the number of vertices (a whole number from 1 to 10000000) and
## @var{triangles} a T-by-3 double matrix of vertex numbers 1..@var{V}.
##
## @var{neighbours} is a V-by-2 cell array: row v holds the number of
## neighbours of vertex v and a row of their vertex numbers, ordered around
## the vertex in the orientation of its triangles.  A boundary vertex lists
## its open fan from the neighbour where it starts to the one where it ends
## (after the warning "Trying to resolve neighbors for vertex v...").
##
## @var{bad} lists, ascending, the vertices whose neighbourhood could not be
## ordered completely (each also warned about); it is empty when there are
## none.  @var{tri} is a V-by-1 cell array: row v lists the triangles in
## which vertex v occurs, in ascending order.
##
## A vertex may be a corner of at most 30 triangles; more is an error.
## @end deftypefn
