## adjacency_pack and adjacency_unpack in Octave: the round trip of an
## icosphere's rings, neighbour 0, words behind the section, cut streams.
[p, t] = mesh_icosphere (4);
V = rows (p);
n = vertex_adjacency (V, t);
s = adjacency_pack (n);
assert (class (s), "uint32");
assert (size (s), [1, V + sum(cellfun (@numel, n(:, 2)))]);
[m, used] = adjacency_unpack (s, V);
assert (isequal (m, n));
assert (used, numel (s));

## Neighbour 0 is the word 4294967295; extra words are left behind.
c = {1, 2; 1, 0; 2, [1 2]};
s = adjacency_pack (c);
assert (s, uint32 ([1 1 1 4294967295 2 0 1]));
[m, used] = adjacency_unpack ([s, uint32([7 7 7 7 7])], 3.9);
assert (m(:, 2), c(:, 2));
assert (used, 7);

for cut = 0:11
  expect_call_error ("Neighbors stream too short.", 2, "adjacency_unpack", zeros (1, cut, "uint32"), 3);
endfor
expect_call_error ("Too little data in stream.", 2, "adjacency_unpack", uint32 ([1 0 2147483648 0 0 0 0 0 0 0 0 0]), 3);
expect_call_error ("Too little data in stream.", 2, "adjacency_unpack", uint32 ([1 0 1 0 20 0 0 0 0 0 0 0]), 3);

expect_call_error ("Bad number of input/output arguments.", 1, "adjacency_unpack", s, 3);
expect_call_error ("Input arguments must be of type uint32/double.", 2, "adjacency_unpack", double (s), 3);
expect_call_error ("Number of vertices must be scalar.", 2, "adjacency_unpack", s, [3 3]);
expect_call_error ("Invalid number of vertices.", 2, "adjacency_unpack", s, 2);
expect_call_error ("Bad number of input/output arguments.", 2, "adjacency_pack", c);
expect_call_error ("Input argument must be of type MxN cell.", 1, "adjacency_pack", [1 2]);
expect_call_error ("Cell array must be Vx2 sized.", 1, "adjacency_pack", cell (3, 3));
expect_call_error ("Invalid neighbors cell array.", 1, "adjacency_pack", {1, []; 1, 2});
expect_call_error ("Invalid neighbors cell array.", 1, "adjacency_pack", {1, ones(1, 37)});
expect_call_error ("Invalid neighbors cell array.", 1, "adjacency_pack", {1, int32(2)});
assert (! isempty (strfind (evalc ("help adjacency_unpack"), "neighbour stream")));
