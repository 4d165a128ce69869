// stream = adjacency_pack(neighbours): host binding of pack_neighbours.

#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mesh/adjacency_pack.h"
#include "mesh/mesh_binding.h"
#include "mex.h"

using namespace marlin::ext::binding;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || nlhs != 1) {
    mexErrMsgTxt("Bad number of input/output arguments.");
    return;
  }
  if (!mxIsCell(prhs[0]) || mxGetNumberOfDimensions(prhs[0]) != 2) {
    mexErrMsgTxt("Input argument must be of type MxN cell.");
    return;
  }
  // The core reads column 2 as element V + v, so the second column must exist before it runs.
  if (mxGetN(prhs[0]) != 2) {
    mexErrMsgTxt("Cell array must be Vx2 sized.");
    return;
  }

  call_arrays arrays;
  held_host_error held;
  host_memory memory(held);
  recorded_outputs outputs(arrays, held);
  const host_cell_source neighbours(prhs[0]);
  const marlin::ext::adjacency_pack_result result =
      marlin::ext::pack_neighbours(neighbours, memory, outputs);
  // An error held during the core's calls goes first, ahead of the core's more general message.
  held.rethrow();
  if (!result.error.empty()) {
    mexErrMsgTxt(result.error.c_str());
    return;
  }
  // The core creates one array, the stream, so it is number 0. A 0 x 2 cell array gives a 1 x 0
  // stream, which is recorded too.
  plhs[0] = outputs.at(0);
  arrays.destroy_all_but(plhs[0]);
}
