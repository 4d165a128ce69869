// [neighbours, bad, triangles] = vertex_adjacency(V, triangles): host binding
// of build_vertex_neighbours.

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "binding/mex_arguments.h"
#include "mesh/mesh_binding.h"
#include "mesh/vertex_adjacency.h"
#include "mex.h"

namespace {
using namespace marlin::ext::binding;
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  std::size_t vertices = 0;
  if (const char* error = marlin::ext::check_vertex_adjacency_arguments(mex_arguments(nrhs, prhs),
                                                                        nlhs, vertices)) {
    mexErrMsgTxt(error);
    return;
  }
  // A 0 x 3 triangle matrix passes the checks, so null stands for "no triangles" here; the next
  // test rejects a null pointer only when there are elements to read.
  void* corners = mxGetNumberOfElements(prhs[1]) == 0 ? nullptr : mxGetData(prhs[1]);
  if (corners == nullptr && mxGetNumberOfElements(prhs[1]) > 0) {
    mexErrMsgTxt(marlin::ext::vertex_adjacency_message::bad_triangles);
    return;
  }

  // The order of declaration matters: `cells` and `outputs` are built on `arrays` and `held`, and
  // `memory` on `held`, so these two come first and are destroyed last.
  call_arrays arrays;
  held_host_error held;
  host_memory memory(held);
  host_cells cells(arrays, held);
  recorded_outputs outputs(arrays, held);
  // A call without outputs still sets plhs[0], which the host shows as ans.
  const int requested = nlhs < 1 ? 1 : nlhs;
  const marlin::ext::vertex_adjacency_result result = marlin::ext::build_vertex_neighbours(
      vertices, view_of(prhs[1], corners), requested, memory, cells, outputs, warn_host);
  // A held host error takes precedence over the core's own message.
  held.rethrow();
  if (!result.error.empty()) {
    mexErrMsgTxt(result.error.c_str());
    return;
  }
  // result.triangles stays -1 below three outputs; the last loop copies only the requested
  // entries.
  mxArray* out[3] = {cells.array(result.neighbours), outputs.at(0), cells.array(result.triangles)};
  arrays.destroy_all_but({out[0], out[1], out[2]});
  for (int i = 0; i < requested; ++i) plhs[i] = out[i];
}
