## vertex_locate in Octave: the vertices and centroids of one icosphere on
## another, rotated, each in the triangle a search of all triangles finds;
## no match for the origin; the argument messages.
[q, tq] = mesh_icosphere (1);
[p, t] = mesh_icosphere (3);
a = 0.7; k = [1 2 3] / norm ([1 2 3]);
K = [0 -k(3) k(2); k(3) 0 -k(1); -k(2) k(1) 0];
R = eye (3) + sin (a) * K + (1 - cos (a)) * K * K;
p = p * R';
targets = [q; (q(tq(:, 1), :) + q(tq(:, 2), :) + q(tq(:, 3), :)) / 3];
refs = repmat ({[1 2 3]}, rows (p), 1);
[tri, uv] = vertex_locate (targets, p, t, refs);
assert (size (tri), [rows(targets), 1]);
assert (size (uv), [rows(targets), 2]);
s0 = p(t(:, 1), :); e1 = p(t(:, 2), :) - s0; e2 = p(t(:, 3), :) - s0;
n = cross (e1, e2, 2);
for i = 1:rows (targets)
  x = targets(i, :);
  ## Barycentric weights of the ray through x in every triangle.
  w = [sum(cross (p(t(:, 2), :), p(t(:, 3), :), 2) .* x, 2), ...
       sum(cross (p(t(:, 3), :), p(t(:, 1), :), 2) .* x, 2), ...
       sum(cross (p(t(:, 1), :), p(t(:, 2), :), 2) .* x, 2)] ./ (n * x');
  holds = all (w >= -1e-9, 2) & sum (s0 .* n, 2) .* (n * x') > 0;
  assert (tri(i) > 0 && holds(tri(i)), sprintf ("target %d", i));
  j = tri(i);
  r = x - s0(j, :) - uv(i, 1) * e1(j, :) - uv(i, 2) * e2(j, :);
  assert ([r * e1(j, :)', r * e2(j, :)'], [0 0], 1e-12);
endfor

lastwarn ("");
[tri, uv] = vertex_locate ([0 0 0], p, t, refs);
assert ([tri uv], [0 0 0]);
assert (lastwarn (), "No match found for vertex 1.");

expect_call_error ("Bad number of input/output arguments.", 1, "vertex_locate", targets, p, t);
expect_call_error ("Bad number of input/output arguments.", 3, "vertex_locate", targets, p, t, refs);
expect_call_error ("Bad argument type. Must be (double, double, double, cell).", 1, "vertex_locate", single (targets), p, t, refs);
expect_call_error ("Bad argument type. Must be (double, double, double, cell).", 1, "vertex_locate", targets, p, t, t);
expect_call_error ("Bad number of dims on coordinate/triangle lists.", 1, "vertex_locate", ones (2, 3, 2), p, t, refs);
expect_call_error ("Target coordinates must be Cx3 matrix.", 1, "vertex_locate", ones (2, 2), p, t, refs);
expect_call_error ("Source coordinates must be Cx3 matrix.", 1, "vertex_locate", targets, ones (2, 2), t, refs);
expect_call_error ("Triangles must be a Tx3 matrix.", 1, "vertex_locate", targets, p, ones (2, 2), refs);
expect_call_error ("Number of triangle reference lists must match with coordinates.", 1, "vertex_locate", targets, p, t, refs(1:end-1));
bad = refs; bad{5} = [1 2];
expect_call_error ("Bad cell contents (reference list entry).", 1, "vertex_locate", targets, p, t, bad);
bad = refs; bad{5} = "abc";
expect_call_error ("Bad cell contents (reference list).", 1, "vertex_locate", targets, p, t, bad);
bad = t; bad(3, 2) = rows (p) + 1;
expect_call_error ("Triangle entries must be whole numbers from 1 to the number of source vertices.", 1, "vertex_locate", targets, p, bad, refs);
assert (! isempty (strfind (evalc ("help vertex_locate"), "sort")));
