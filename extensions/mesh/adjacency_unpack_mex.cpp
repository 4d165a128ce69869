// [neighbours, used] = adjacency_unpack(stream, V): host binding of
// unpack_neighbours.

#include <cmath>
#include <cstdint>

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "mesh/adjacency_unpack.h"
#include "mesh/mesh_binding.h"
#include "mex.h"

using namespace marlin::ext::binding;
namespace msg = marlin::ext::adjacency_unpack_message;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2 || nlhs != 2) {
    mexErrMsgTxt("Bad number of input/output arguments.");
    return;
  }
  if (!mxIsUint32(prhs[0]) || !mxIsDouble(prhs[1]) || !is_real_full(prhs[0]) ||
      !is_real_full(prhs[1])) {
    mexErrMsgTxt("Input arguments must be of type uint32/double.");
    return;
  }
  if (mxGetNumberOfElements(prhs[1]) != 1) {
    mexErrMsgTxt("Number of vertices must be scalar.");
    return;
  }
  double v = 0;
  // A fraction is accepted and dropped by the later cast: 3.7 unpacks three vertices, while 2.9 is
  // refused.
  if (!read_scalar(prhs[1], v) || v < 3) {
    mexErrMsgTxt("Invalid number of vertices.");
    return;
  }
  const std::size_t words = mxGetNumberOfElements(prhs[0]);
  // Compared before the conversion, which a huge V would overflow.
  if (std::trunc(v) > static_cast<double>(words / 4)) {
    mexErrMsgTxt(msg::too_short);
    return;
  }
  const auto* stream = static_cast<const std::uint32_t*>(mxGetData(prhs[0]));
  // With V at least 3, the stream has 12 words or more by now, so null does not merely mean an
  // empty stream.
  if (stream == nullptr) {
    mexErrMsgTxt(msg::too_little);
    return;
  }

  // Declared before the factories, which keep references to both and so must not outlive them.
  call_arrays arrays;
  held_host_error held;
  host_cells cells(arrays, held);
  recorded_outputs outputs(arrays, held);
  const marlin::ext::adjacency_unpack_result result =
      marlin::ext::unpack_neighbours(stream, words, static_cast<std::size_t>(v), cells, outputs);
  // The cell factory's calls are noexcept: they hold a host exception and report just a failed
  // creation. Rethrowing before the core's message is looked at lets the host's own error through.
  held.rethrow();
  if (!result.error.empty()) {
    mexErrMsgTxt(result.error.c_str());
    return;
  }
  // The two outputs come from different factories but share one keeper, so both must be named
  // below to survive the clean-up.
  plhs[0] = cells.array(result.neighbours);
  plhs[1] = outputs.at(0);
  arrays.destroy_all_but({plhs[0], plhs[1]});
}
