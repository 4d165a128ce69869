#pragma once
// vertex_locate core: for every target vertex on a sphere about the origin,
// the triangle of a source mesh on such a sphere that contains it, with the
// vertex's coordinates (u, v) in that triangle. Source triangles are binned
// into a grid over the sphere (bands of equal height in z/r, sectors of equal
// longitude) and each target looks only at the cells around its own.

#include <cstddef>
#include <string>

#include "common/typed_array.h"
#include "common/work_allocator.h"
#include "mesh/mesh_cells.h"

namespace marlin::ext {

namespace vertex_locate_message {
inline constexpr const char* bad_reference_list = "Bad cell contents (reference list).";
inline constexpr const char* bad_reference_entry = "Bad cell contents (reference list entry).";
inline constexpr const char* index_columns = "Error allocating memory for uint32 triangles list.";
inline constexpr const char* reference_table =
    "Error allocating memory for uint32 triangle back reference lists.";
inline constexpr const char* quad_list =
    "Error allocating memory for quad list of source coordinates.";
inline constexpr const char* quad_data =
    "Error getting pointer to memory for quad list of source coordinates.";
inline constexpr const char* sorted_order =
    "Error allocating memory for sorted quad list of source coordinates.";
inline constexpr const char* start_table = "Error allocating memory for quad list sort pointers.";
inline constexpr const char* output = "Error allocating output: list of triangle indices.";
inline constexpr const char* no_match = "No match found for vertex %d.";
// Our own: entries that name no source vertex, and a sort that broke its contract.
inline constexpr const char* bad_triangle_entry =
    "Triangle entries must be whole numbers from 1 to the number of source vertices.";
inline constexpr const char* bad_sort = "Bad result from host function sort.";
}  // namespace vertex_locate_message

// Reference lists hold 3 to this many triangle numbers.
inline constexpr std::size_t most_triangle_references = 35;

// The sort the binning goes through (in a host, "sort" called by name).
struct quad_sort_result {
  typed_array values;     // the quads ascending, int32, as many as given
  typed_array positions;  // for each value its 1-based position in the input, double
};
class quad_sorter {
 public:
  virtual ~quad_sorter() = default;
  // Sorts `quads` (T x 1 int32) ascending; equal values keep their order.
  // May throw: a failure of the host function ends the call.
  virtual quad_sort_result sort(const typed_array& quads) = 0;
  // Releases what the last sort returned.
  virtual void release() noexcept = 0;
};

struct vertex_locate_result {
  std::string error;     // empty on success
  typed_array triangle;  // P x 1 double: 1-based triangle numbers, 0 for no match
  typed_array uv;        // P x 2 double: u in column 1, v in column 2
};

// [t, uv] = vertex_locate(target, source, triangles, references) on typed
// arrays: target P x 3, source C x 3, triangles T x 3 (all double; the caller
// checked classes, shapes and that `references` has C elements). Arrays are
// created through `arrays` in this order: t, uv, then the T x 1 int32 quad
// list handed to `sorter`. Index columns, reference table, sorted order and
// start table come from `memory`.
//
// With fewer than 8 source vertices there is no grid (N = 0): every target
// is tested against all triangles in order. A target of zero length (or
// with a NaN or infinite coordinate) has no direction and so no match.
vertex_locate_result locate_vertices(const typed_array& target, const typed_array& source,
                                     const typed_array& triangles, const cell_source& references,
                                     quad_sorter& sorter, work_allocator& memory,
                                     array_factory& arrays, const warning_sink& warn);

}  // namespace marlin::ext
