// out = volume_filter(V, K [, outtype [, t [, extra]]]): host binding of
// run_volume_filter. Checks the arguments, supplies the core with host memory,
// host-created outputs and masks from the host function "flexmask".

#include <cmath>
#include <initializer_list>

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mex.h"
#include "volume/volume_filter.h"

namespace {

using marlin::ext::array_factory;
using marlin::ext::class_id;
using marlin::ext::typed_array;
namespace msg = marlin::ext::volume_filter_message;

using marlin::ext::binding::call_arrays;
using marlin::ext::binding::double_row;
using marlin::ext::binding::held_host_error;
using marlin::ext::binding::host_memory;
using marlin::ext::binding::host_outputs;
using marlin::ext::binding::is_real_full;
using marlin::ext::binding::read_scalar;
using marlin::ext::binding::view_of;

// A 1x1 or 1x3 double argument for "flexmask"; a failure ends the call.
mxArray* flexmask_argument(std::initializer_list<double> values, call_arrays& arrays) {
  bool data_missing = false;
  mxArray* a = double_row(values, arrays, &data_missing);
  // No null ever reaches the argument list: mexErrMsgTxt does not return, and data_missing only
  // picks which of the two messages is shown.
  if (a == nullptr) mexErrMsgTxt(data_missing ? msg::getting_pointer : msg::creating_temporary);
  return a;
}

// The core's mask_provider: one call of "flexmask". The arguments are
// released at once; the mask stays until the call ends, as the core needs.
marlin::ext::mask_result call_flexmask(const mxArray* volume, const marlin::ext::mask_request& r,
                                       call_arrays& arrays) {
  // Kept apart from the caller's arrays because the two have different lifetimes: these inputs are
  // destroyed right after the call, while the mask must outlive this function.
  call_arrays arguments;
  // The cast is needed because mexCallMATLAB takes non-const inputs. The volume is not put into
  // arguments, so the cleanup below leaves the caller's array alone.
  mxArray* in[5] = {const_cast<mxArray*>(volume), flexmask_argument({r.threshold}, arguments),
                    flexmask_argument({r.selector}, arguments),
                    flexmask_argument({r.form}, arguments), nullptr};
  int nin = 4;
  if (r.padded) {
    const auto& p = r.padded_size;
    in[nin++] = flexmask_argument(
        {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])},
        arguments);
  }
  // With one output requested, out[1] stays null and the count keeps its default of 0.
  const int nout = r.outputs >= 2 ? 2 : 1;
  mxArray* out[2] = {nullptr, nullptr};
  mexCallMATLAB(nout, out, nin, in, "flexmask");
  arguments.destroy_all_but(nullptr);

  marlin::ext::mask_result result;
  if (out[0] != nullptr) {
    void* data = mxGetData(out[0]);
    // Registered under its data pointer, which is how mexFunction finds this array again when the
    // mask itself is the output.
    arrays.keep(out[0], data);
    if (data == nullptr) {
      mexErrMsgTxt(msg::getting_pointer);
      return result;
    }
    result.array = view_of(out[0], data);
  }
  if (out[1] != nullptr) {
    // The count is optional. Anything but a finite, non-negative double scalar leaves it at 0,
    // meaning "not given", and choose_counting_way then counts the mask bytes itself.
    if (mxIsDouble(out[1]) && mxGetNumberOfElements(out[1]) == 1) {
      const double* n = mxGetPr(out[1]);
      if (n != nullptr && std::isfinite(*n) && *n >= 0) result.count = *n;
    }
    mxDestroyArray(out[1]);
  }
  return result;
}

// Empty arrays are refused; a 2-D matrix passes, since only more than three dimensions are
// rejected.
bool is_volume(const mxArray* a) {
  return (mxIsLogical(a) || mxIsNumeric(a)) && is_real_full(a) && mxGetNumberOfElements(a) > 0 &&
         mxGetNumberOfDimensions(a) <= 3;
}

bool is_kernel(const mxArray* a) {
  return mxIsDouble(a) && is_real_full(a) && mxGetNumberOfElements(a) > 0 &&
         mxGetNumberOfDimensions(a) <= 3;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nlhs > 1 || nrhs < 2 || nrhs > 5) {
    mexErrMsgTxt("Bad number of input/output arguments.");
    return;
  }
  if (!is_volume(prhs[0])) {
    mexErrMsgTxt(msg::bad_volume);
    return;
  }
  if (!is_kernel(prhs[1])) {
    mexErrMsgTxt(msg::bad_kernel);
    return;
  }
  int outtype = 0;
  if (nrhs >= 3) {
    double v = 0;
    // The range is tested before truncation: 2.9 passes and becomes 2, while 3.5 and -0.5 are
    // refused rather than cut to 3 and 0.
    if (!read_scalar(prhs[2], v) || v < 0 || v > 3) {
      mexErrMsgTxt(msg::bad_output_type);
      return;
    }
    outtype = static_cast<int>(v);  // toward zero
  }
  double threshold = 1.0;
  if (nrhs >= 4 && !read_scalar(prhs[3], threshold)) {
    mexErrMsgTxt(msg::bad_threshold_argument);
    return;
  }
  void* volume_data = mxGetData(prhs[0]);
  void* kernel_data = mxGetData(prhs[1]);
  if (volume_data == nullptr || kernel_data == nullptr) {
    mexErrMsgTxt(msg::getting_pointer);
    return;
  }

  const typed_array volume = view_of(prhs[0], volume_data);
  const typed_array kernel = view_of(prhs[1], kernel_data);
  // Declared before outputs and masks, which both hold references to it, and alive until the
  // result has been handed over.
  call_arrays arrays;
  held_host_error held;
  host_memory memory(held);
  host_outputs outputs(arrays, held);
  const mxArray* volume_arg = prhs[0];
  const marlin::ext::mask_provider masks = [volume_arg,
                                            &arrays](const marlin::ext::mask_request& r) {
    return call_flexmask(volume_arg, r, arrays);
  };

  const marlin::ext::volume_filter_result result =
      marlin::ext::run_volume_filter(volume, kernel, outtype, threshold, masks, memory, outputs);
  // Must precede the result.error check, so that a held host error takes priority over the core's
  // own message.
  held.rethrow();
  if (result.error != nullptr) {
    mexErrMsgTxt(result.error);
    return;
  }
  // A mask returned unchanged is looked up by its data pointer among the kept arrays; otherwise
  // the result is the array outputs created last.
  mxArray* out = result.output_from_mask ? arrays.find(result.output.data) : outputs.last();
  if (out == nullptr) {
    mexErrMsgTxt(msg::bad_mask_result);
    return;
  }
  // Releases the remaining kept arrays, such as padded masks, which is possible only now that the
  // core has finished reading them.
  arrays.destroy_all_but(out);
  plhs[0] = out;
}
