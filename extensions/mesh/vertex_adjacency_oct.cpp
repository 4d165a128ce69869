// [neighbours, bad, triangles] = vertex_adjacency(V, triangles): Octave's own
// face of build_vertex_neighbours.

#include <octave/oct.h>

#include "binding/octave_face.h"
#include "binding/octave_memory.h"
#include "mesh/mesh_octave.h"
#include "mesh/vertex_adjacency.h"
#include "vertex_adjacency_help.h"

namespace face = marlin::ext::octave_face;
using marlin::ext::class_id;

DEFUN_DLD(vertex_adjacency, args, nargout, marlin_help_text) {
  std::size_t vertices = 0;
  // args(1) is read below only after this check has found exactly two arguments, the second with
  // three columns.
  if (const char* error = marlin::ext::check_vertex_adjacency_arguments(
          face::octave_arguments(args), nargout, vertices))
    face::report("vertex_adjacency", error);
  const NDArray corners = args(1).array_value();  // shares the argument's data
  // The view borrows the data of `corners`, which must therefore outlive the core call. The cast
  // only satisfies typed_array's mutable pointer: the core just reads the triangles.
  const marlin::ext::typed_array view{class_id::float64, face::extents_of(corners.dims()),
                                      const_cast<double*>(corners.data())};
  face::octave_memory memory;
  face::octave_cells cells;
  face::octave_outputs outputs;
  // With nargout 0 the neighbours are still built and returned, as ans.
  const int requested = nargout < 1 ? 1 : nargout;
  const marlin::ext::vertex_adjacency_result result = marlin::ext::build_vertex_neighbours(
      vertices, view, requested, memory, cells, outputs, face::warn);
  if (!result.error.empty()) face::report("vertex_adjacency", result.error.c_str());
  cells.settle();
  // The list starts with one value and grows on assignment past its end, so two requested outputs
  // give a length of 2.
  octave_value_list out(1, cells.value(result.neighbours));
  if (requested >= 2) out(1) = outputs.value(0);
  if (requested >= 3) out(2) = cells.value(result.triangles);
  return out;
}
