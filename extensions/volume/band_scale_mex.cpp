// out = band_scale(map, lt, ut [, tails]): host binding of scale_map.

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mex.h"
#include "volume/band_scale.h"
#include "volume/volume_binding.h"

namespace {

using marlin::ext::binding::is_real_full;
namespace msg = marlin::ext::band_scale_message;
namespace vb = marlin::ext::volume_binding;

bool is_double(const mxArray* a) { return mxIsDouble(a) && is_real_full(a); }

// A threshold: double, then exactly one element.
const char* read_threshold(const mxArray* a, const char* not_double, const char* not_scalar,
                           double& value) {
  if (!is_double(a)) return not_double;
  // The element count is tested first, so an empty or multi-element array is never dereferenced; a
  // scalar without data gets the not_scalar message too.
  const double* p = mxGetNumberOfElements(a) == 1 ? mxGetPr(a) : nullptr;
  if (p == nullptr) return not_scalar;
  value = *p;
  return nullptr;
}

}  // namespace

// Arguments are checked in order and the first failure decides the message, so a bad lt is
// reported before a bad ut.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 3 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  if (!is_double(prhs[0])) {
    mexErrMsgTxt(msg::map_not_double);
    return;
  }
  // The host reports at least two dimensions for every array, so only the upper bound needs a
  // test.
  if (mxGetNumberOfDimensions(prhs[0]) > 3) {
    mexErrMsgTxt(msg::map_dims);
    return;
  }
  double lt = 0, ut = 0;
  if (const char* e = read_threshold(prhs[1], msg::lt_not_double, msg::lt_not_scalar, lt)) {
    mexErrMsgTxt(e);
    return;
  }
  if (const char* e = read_threshold(prhs[2], msg::ut_not_double, msg::ut_not_scalar, ut)) {
    mexErrMsgTxt(e);
    return;
  }
  // A fourth input counts only as a double scalar; anything else is ignored.
  double tails = 3;
  if (nrhs >= 4 && is_double(prhs[3]) && mxGetNumberOfElements(prhs[3]) == 1) {
    const double* p = mxGetPr(prhs[3]);
    // Without data the value becomes 0, not the default 3; 0 selects no tail, so the output is all
    // zero.
    tails = p != nullptr ? *p : 0;
  }
  void* data = mxGetData(prhs[0]);
  // An empty map may have null data and still goes through to scale_map.
  if (data == nullptr && mxGetNumberOfElements(prhs[0]) != 0) {
    mexErrMsgTxt(msg::map_not_double);
    return;
  }

  marlin::ext::binding::call_arrays arrays;
  marlin::ext::binding::held_host_error held;
  vb::ordered_outputs outputs(arrays, held);
  const marlin::ext::band_scale_result r =
      marlin::ext::scale_map(marlin::ext::binding::view_of(prhs[0], data), lt, ut, tails, outputs);
  // Must precede the r.error test, so that a held host error is raised instead of the core's
  // message.
  vb::rethrow_held(arrays, held);
  if (r.error != nullptr) {
    vb::fail(arrays, r.error);
    return;
  }
  plhs[0] = outputs[0];
}
