## -*- texinfo -*-
## @deftypefn {} {[@var{t}, @var{uv}] =} vertex_locate (@var{target}, @var{source}, @var{triangles}, @var{references})
## For each target vertex, the source triangle that contains it.
##
## Both meshes lie on spheres about the origin.  @var{target} is a P-by-3
## and @var{source} a C-by-3 double matrix of coordinates; @var{triangles} is
## a T-by-3 double matrix of whole source vertex numbers 1..C.
## @var{references} is a cell array of C double rows of 3 to 35 triangle
## numbers each; they are checked but take no part in the search.
##
## @var{t} (P-by-1) holds the number of the triangle found for each target,
## 0 when none was (with the warning "No match found for vertex p.");
## @var{uv} (P-by-2) the target's coordinates (u, v) in that triangle: the
## target is close to s0 + u*(s1 - s0) + v*(s2 - s0) for the triangle's
## corners s0, s1, s2.
##
## Source triangles are binned into a grid over the sphere, sorted with
## "sort"; each target searches the cells around its own.  With fewer than
## 8 source vertices every triangle is searched.  A target of zero length
## has no match.
## @end deftypefn
