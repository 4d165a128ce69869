#pragma once
// vertex_adjacency core: for every vertex of a triangle mesh its neighbours
// in ring order (following the triangles' orientation), the vertices whose
// ring could not be closed or resolved, and the triangles at each vertex.

#include <cstddef>
#include <string>

#include "common/face_arguments.h"
#include "common/typed_array.h"
#include "common/work_allocator.h"
#include "mesh/mesh_cells.h"

namespace marlin::ext {

namespace vertex_adjacency_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* input_class = "Input arguments must be of type double.";
inline constexpr const char* vertex_count = "Bad number of coordinates given.";
inline constexpr const char* triangle_shape = "Bad size of triangles argument";
inline constexpr const char* bad_triangles = "Bad triangles argument.";
inline constexpr const char* too_many_triangles = "Too many triangles at vertex %d.";
inline constexpr const char* resolving = "Trying to resolve neighbors for vertex %d...";
inline constexpr const char* unresolvable = "Unresolvable neighbors for vertex %d (%d, %d).";
inline constexpr const char* cutting_back = "Invalid neighborhood for vertex %d; cutting back.";
inline constexpr const char* pair_table = "Error allocating memory to store neighbors list.";
inline constexpr const char* counters =
    "Error allocating memory to store number of neighbors list.";
inline constexpr const char* cell_array = "Error allocating memory for cell array.";
inline constexpr const char* bad_buffer = "Error allocating space for bad neighbors list.";
inline constexpr const char* triangle_cells =
    "Error allocating memory for supplementary cell array.";
inline constexpr const char* triangle_row = "Error allocating triangle list array for vertex %d.";
inline constexpr const char* count_scalar = "Cannot allocate number of neighbors scalar.";
inline constexpr const char* neighbour_row = "Cannot allocate list of neighbors array.";
inline constexpr const char* neighbour_data = "Error getting double pointer to store neighbors.";
inline constexpr const char* bad_output = "Error allocating output array for bad neighbors list.";
}  // namespace vertex_adjacency_message

// Pair slots per vertex: a vertex may be a corner of at most this many
// triangles; one more is the error "Too many triangles at vertex %d.".
inline constexpr int vertex_pair_slots = 30;

// The checks of vertex_adjacency(V, triangles) with `outputs` requested, in
// their order: null when the call may go on, `vertices` then holding V.
const char* check_vertex_adjacency_arguments(const face_arguments& in, int outputs,
                                             std::size_t& vertices);

struct vertex_adjacency_result {
  std::string error;    // empty on success
  int neighbours = -1;  // V x 2 cell array from the cell_factory
  int triangles = -1;   // V x 1 cell array, with three outputs only
  typed_array bad;      // 1 x k (or 0 x 0) double from the array_factory, two outputs or more
};

// [neighbours, bad, triangles] = vertex_adjacency(V, triangles) on typed
// arrays. `triangles` is T x 3 double (the caller checked class and shape);
// `outputs` is the number requested: the bad-vertex list is collected from
// two on, the triangle lists are built for three. Pair table and counters
// come from `memory`; the two warnings go to `warn`.
vertex_adjacency_result build_vertex_neighbours(std::size_t vertex_count,
                                                const typed_array& triangles, int outputs,
                                                work_allocator& memory, cell_factory& cells,
                                                array_factory& arrays, const warning_sink& warn);

}  // namespace marlin::ext
