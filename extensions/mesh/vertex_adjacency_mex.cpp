// [neighbours, bad, triangles] = vertex_adjacency(V, triangles): host binding
// of build_vertex_neighbours.

#include <cmath>

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mesh/mesh_binding.h"
#include "mesh/vertex_adjacency.h"
#include "mex.h"

namespace {

using namespace marlin::ext::binding;

// Upper limit for V, tested before the double is cast to std::size_t; 10000000 itself is accepted.
constexpr double most_vertices = 10000000;

bool is_double(const mxArray* a) { return mxIsDouble(a) && is_real_full(a); }

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2 || nlhs > 3) {
    mexErrMsgTxt("Bad number of input/output arguments.");
    return;
  }
  if (!is_double(prhs[0]) || !is_double(prhs[1]) || mxGetNumberOfElements(prhs[0]) != 1) {
    mexErrMsgTxt("Input arguments must be of type double.");
    return;
  }
  double v = 0;
  // The floor test refuses fractions such as 2.5 (floor 2) and also NaN, which would slip through
  // both range comparisons.
  if (!read_scalar(prhs[0], v) || v < 1 || v > most_vertices || v != std::floor(v)) {
    mexErrMsgTxt("Bad number of coordinates given.");
    return;
  }
  // mxGetN multiplies all dimensions after the first, so a T x 1 x 3 array also reports 3; the
  // dimension count rules it out.
  if (mxGetNumberOfDimensions(prhs[1]) != 2 || mxGetN(prhs[1]) != 3) {
    mexErrMsgTxt("Bad size of triangles argument");
    return;
  }
  // A 0 x 3 list is legal and travels as a null pointer; only null with elements present is an
  // error.
  void* corners = mxGetNumberOfElements(prhs[1]) == 0 ? nullptr : mxGetData(prhs[1]);
  if (corners == nullptr && mxGetNumberOfElements(prhs[1]) > 0) {
    mexErrMsgTxt(marlin::ext::vertex_adjacency_message::bad_triangles);
    return;
  }

  // The later objects hold references to arrays and held, so these two are declared first and
  // destroyed last.
  call_arrays arrays;
  held_host_error held;
  host_memory memory(held);
  host_cells cells(arrays, held);
  recorded_outputs outputs(arrays, held);
  // A call without outputs has nlhs 0 but may still return one value, so at least one is built.
  const int requested = nlhs < 1 ? 1 : nlhs;
  const marlin::ext::vertex_adjacency_result result =
      marlin::ext::build_vertex_neighbours(static_cast<std::size_t>(v), view_of(prhs[1], corners),
                                           requested, memory, cells, outputs, warn_host);
  held.rethrow();
  if (!result.error.empty()) {
    mexErrMsgTxt(result.error.c_str());
    return;
  }
  mxArray* out[3] = {cells.array(result.neighbours), outputs.at(0), cells.array(result.triangles)};
  arrays.destroy_all_but({out[0], out[1], out[2]});
  for (int i = 0; i < requested; ++i) plhs[i] = out[i];
}
