// [filled, count] = region_grow(volume, start, K): host binding of
// grow_region. Checks counts, classes and shapes; the core checks the start
// position and the flag; the count is created here once the fill is done.

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mex.h"
#include "volume/region_grow.h"
#include "volume/volume_binding.h"

namespace {

using marlin::ext::binding::is_real_full;
namespace msg = marlin::ext::region_grow_message;
namespace vb = marlin::ext::volume_binding;

// A 2 x 2 x 2 or a 1 x 8 volume passes, a 1 x 7 one does not; these are the same limits
// grow_region tests again on its view.
bool is_volume(const mxArray* a) {
  return mxIsLogical(a) && is_real_full(a) && mxGetNumberOfElements(a) >= 8 &&
         mxGetNumberOfDimensions(a) <= 3;
}

// Only the element count matters, so a start position may be a row or a column.
bool is_double_of(const mxArray* a, std::size_t n) {
  return mxIsDouble(a) && is_real_full(a) && mxGetNumberOfElements(a) == n;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3 || nlhs > 2) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  // These counts make it valid for the core to read start[0] to start[2] and for the call below to
  // dereference flag.
  if (!is_volume(prhs[0]) || !is_double_of(prhs[1], 3) || !is_double_of(prhs[2], 1)) {
    mexErrMsgTxt(msg::bad_arguments);
    return;
  }
  void* data = mxGetData(prhs[0]);
  const double* start = mxGetPr(prhs[1]);
  const double* flag = mxGetPr(prhs[2]);
  if (data == nullptr || start == nullptr || flag == nullptr) {
    mexErrMsgTxt(msg::bad_arguments);
    return;
  }

  // `held` is declared before `memory` and `outputs` because both are built on it, so it outlives
  // them.
  marlin::ext::binding::call_arrays arrays;
  marlin::ext::binding::held_host_error held;
  marlin::ext::binding::host_memory memory(held);
  vb::ordered_outputs outputs(arrays, held);
  const marlin::ext::region_grow_result r = marlin::ext::grow_region(
      marlin::ext::binding::view_of(prhs[0], data), start, *flag, memory, outputs);
  // Comes before the r.error test, so when the core also returns an error, the host's own error is
  // the one reported.
  vb::rethrow_held(arrays, held);
  if (r.error != nullptr) {
    vb::fail(arrays, r.error);
    return;
  }
  if (nlhs >= 2) {
    mxArray* count = mxCreateDoubleMatrix(1, 1, mxREAL);
    double* n = count != nullptr ? mxGetPr(count) : nullptr;
    if (n == nullptr) {
      // `count` is not registered in `arrays`, so fail() would not release it.
      if (count != nullptr) mxDestroyArray(count);
      vb::fail(arrays, msg::creating_count);
      return;
    }
    *n = static_cast<double>(r.count);
    plhs[1] = count;
  }
  // The core creates the filled array before each successful return, even when the start voxel is
  // unset and the count is 0, so entry 0 exists here.
  plhs[0] = outputs[0];
}
