## vertex_adjacency in Octave: closed, oriented rings on an icosphere without
## a warning, open fans and their warnings, the 30-triangle limit, messages.
[p, t] = mesh_icosphere (3);
V = rows (p);
lastwarn ("");
[n, bad, tl] = vertex_adjacency (V, t);
assert (lastwarn (), "");
assert (bad, zeros (0, 0));
assert (size (n), [V 2]);
key = @(a, b, c) (a * (V + 1) + b) * (V + 1) + c;
oriented = [key(t(:,1), t(:,2), t(:,3)); key(t(:,2), t(:,3), t(:,1)); key(t(:,3), t(:,1), t(:,2))];
assert (all (ismember (cellfun (@numel, n(:, 2)), [5 6])));
assert ([n{:, 1}], cellfun (@numel, n(:, 2))');
ring = [n{:, 2}];
after = cellfun (@(r) circshift (r, -1), n(:, 2), "UniformOutput", false);
centre = repelem (1:V, cellfun (@numel, n(:, 2)));
assert (all (ismember (key (centre, ring, [after{:}]), oriented)));
## Triangle lists: each vertex's triangles in ascending order.
corners = sortrows ([t(:), repmat((1:rows (t))', 3, 1)]);
assert ([tl{:}], corners(:, 2)');
assert (cellfun (@numel, tl)', accumarray (t(:), 1)');

## The rows are values of their own: changing or growing one changes no
## other row, no copy of the cell and no later result, and a row outlives
## its cell.
[n, ~, tl] = vertex_adjacency (V, t);
kept = n;
second = n{2, 2};
n{1, 2}(1) = -1;
n{2, 2}(end + 1) = -2;
tl{1}(1) = -3;
assert (n{2, 2}, [second -2]);
assert (n{3, 2}, kept{3, 2});
assert (kept{1, 2}(1) > 0);
[again, ~, tl_again] = vertex_adjacency (V, t);
assert (isequal (again, kept));
assert (tl_again{1}(1) > 0);
row = again{V, 2};
clear again kept;
row(1) = -4;
assert (row(2:end), n{V, 2}(2:end));

## An open fan around vertex 1: listed from where it starts, with the warning.
lastwarn ("");
n = vertex_adjacency (7, [1 2 3; 1 3 4; 1 4 5; 1 5 6; 1 6 7]);
assert (n{1, 2}, [2 3 4 5 6 7]);
assert (n{3, 2}, [4 1 2]);
assert (lastwarn (), "Trying to resolve neighbors for vertex 7...");

## Two closed fans at vertex 1 keep the first ring; vertex 9 is in none.
[n, bad] = vertex_adjacency (9, [1 2 3; 1 3 4; 1 4 2; 1 5 6; 1 6 7; 1 7 8; 1 8 5]);
assert (n{1, 2}, [2 3 4]);
assert (n{1, 1}, 3);
assert (n{9, 2}, 0);
assert (bad, [1 9]);

ring = 2:32;
fan31 = [ones(31, 1), ring', circshift(ring, -1)'];
expect_call_error ("Too many triangles at vertex 1.", 1, "vertex_adjacency", 32, fan31);
expect_call_error ("Unresolvable neighbors for vertex 1 (31, 30).", 1, "vertex_adjacency", 32, fan31(1:30, :));

expect_call_error ("Bad number of input/output arguments.", 1, "vertex_adjacency", 3);
expect_call_error ("Bad number of input/output arguments.", 4, "vertex_adjacency", 3, [1 2 3]);
expect_call_error ("Input arguments must be of type double.", 1, "vertex_adjacency", single (3), [1 2 3]);
expect_call_error ("Input arguments must be of type double.", 1, "vertex_adjacency", [3 3], [1 2 3]);
expect_call_error ("Bad number of coordinates given.", 1, "vertex_adjacency", 3.5, [1 2 3]);
expect_call_error ("Bad number of coordinates given.", 1, "vertex_adjacency", 0, [1 2 3]);
expect_call_error ("Bad size of triangles argument", 1, "vertex_adjacency", 3, [1 2 3 1]);
expect_call_error ("Bad triangles argument.", 1, "vertex_adjacency", 3, [1 2 3.5]);
assert (! isempty (strfind (evalc ("help vertex_adjacency"), "ring order")));
