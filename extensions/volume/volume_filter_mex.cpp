// out = volume_filter(V, K [, outtype [, t [, extra]]]): host binding of
// run_volume_filter. Checks the arguments, supplies the core with host memory,
// host-created outputs and masks from the host function "flexmask".

#include <array>
#include <cmath>
#include <cstddef>
#include <exception>
#include <new>
#include <vector>

#include "binding/host_classes.h"
#include "mex.h"
#include "volume/volume_filter.h"

namespace {

using marlin::ext::array_factory;
using marlin::ext::class_id;
using marlin::ext::typed_array;
namespace msg = marlin::ext::volume_filter_message;

using marlin::ext::binding::to_core_class;
using marlin::ext::binding::to_host_class;

typed_array view_of(const mxArray* a, void* data) {
  typed_array v;
  v.cls = to_core_class(mxGetClassID(a));
  const mwSize n = mxGetNumberOfDimensions(a);
  const mwSize* d = mxGetDimensions(a);
  for (mwSize i = 0; i < n; ++i) v.dims.push_back(static_cast<std::size_t>(d[i]));
  v.data = data;
  return v;
}

// Arrays this call obtained besides its inputs; all but the output are
// destroyed before a normal return (on an error the host releases them).
class call_arrays {
 public:
  void keep(mxArray* a, const void* data = nullptr) { owned_.push_back({a, data}); }
  mxArray* find(const void* data) const {
    for (const entry& e : owned_)
      if (data != nullptr && e.data == data) return e.array;
    return nullptr;
  }
  void destroy_all_but(const mxArray* output) {
    for (const entry& e : owned_)
      if (e.array != output) mxDestroyArray(e.array);
    owned_.clear();
  }

 private:
  struct entry {
    mxArray* array;
    const void* data;
  };
  std::vector<entry> owned_;
};

// A host may end a failed creation by throwing its own error instead of
// returning null; it is held here and rethrown once the core is out of the way.
class held_host_error {
 public:
  void hold() noexcept {
    if (!error_) error_ = std::current_exception();
  }
  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::exception_ptr error_;
};

class host_memory final : public marlin::ext::work_allocator {
 public:
  explicit host_memory(held_host_error& held) : held_(held) {}
  void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
    try {
      return mxCalloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    } catch (...) {
      held_.hold();
      return nullptr;
    }
  }
  void free(void* block) noexcept override {
    if (block != nullptr) mxFree(block);
  }

 private:
  held_host_error& held_;
};

class host_outputs final : public array_factory {
 public:
  host_outputs(call_arrays& arrays, held_host_error& held) : arrays_(arrays), held_(held) {}
  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    try {
      std::vector<mwSize> extents(dims.begin(), dims.end());
      mxArray* a = mxCreateNumericArray(static_cast<mwSize>(extents.size()), extents.data(),
                                        to_host_class(cls), mxREAL);
      if (a == nullptr) return typed_array{};
      void* data = mxGetData(a);
      arrays_.keep(a, data);
      last_ = a;
      return typed_array{cls, dims, data};
    } catch (...) {
      held_.hold();
      return typed_array{};
    }
  }
  mxArray* last() const { return last_; }

 private:
  call_arrays& arrays_;
  held_host_error& held_;
  mxArray* last_ = nullptr;
};

// A 1x1 double argument for "flexmask".
mxArray* scalar_argument(double value, call_arrays& arrays) {
  mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (a == nullptr) {
    mexErrMsgTxt(msg::creating_temporary);
    return nullptr;
  }
  arrays.keep(a);
  double* p = mxGetPr(a);
  if (p == nullptr) {
    mexErrMsgTxt(msg::getting_pointer);
    return nullptr;
  }
  *p = value;
  return a;
}

mxArray* size_argument(const std::array<std::size_t, 3>& size, call_arrays& arrays) {
  mxArray* a = mxCreateDoubleMatrix(1, 3, mxREAL);
  if (a == nullptr) {
    mexErrMsgTxt(msg::creating_temporary);
    return nullptr;
  }
  arrays.keep(a);
  double* p = mxGetPr(a);
  if (p == nullptr) {
    mexErrMsgTxt(msg::getting_pointer);
    return nullptr;
  }
  for (std::size_t i = 0; i < 3; ++i) p[i] = static_cast<double>(size[i]);
  return a;
}

// The core's mask_provider: one call of "flexmask". The arguments are
// released at once; the mask stays until the call ends, as the core needs.
marlin::ext::mask_result call_flexmask(const mxArray* volume, const marlin::ext::mask_request& r,
                                       call_arrays& arrays) {
  call_arrays arguments;
  mxArray* in[5] = {const_cast<mxArray*>(volume), scalar_argument(r.threshold, arguments),
                    scalar_argument(r.selector, arguments), scalar_argument(r.form, arguments),
                    nullptr};
  int nin = 4;
  if (r.padded) in[nin++] = size_argument(r.padded_size, arguments);
  const int nout = r.outputs >= 2 ? 2 : 1;
  mxArray* out[2] = {nullptr, nullptr};
  mexCallMATLAB(nout, out, nin, in, "flexmask");
  arguments.destroy_all_but(nullptr);

  marlin::ext::mask_result result;
  if (out[0] != nullptr) {
    void* data = mxGetData(out[0]);
    arrays.keep(out[0], data);
    if (data == nullptr) {
      mexErrMsgTxt(msg::getting_pointer);
      return result;
    }
    result.array = view_of(out[0], data);
  }
  if (out[1] != nullptr) {
    if (mxIsDouble(out[1]) && mxGetNumberOfElements(out[1]) == 1) {
      const double* n = mxGetPr(out[1]);
      if (n != nullptr && std::isfinite(*n) && *n >= 0) result.count = *n;
    }
    mxDestroyArray(out[1]);
  }
  return result;
}

bool is_volume(const mxArray* a) {
  return (mxIsLogical(a) || mxIsNumeric(a)) && !mxIsComplex(a) && !mxIsSparse(a) &&
         mxGetNumberOfElements(a) > 0 && mxGetNumberOfDimensions(a) <= 3;
}

bool is_kernel(const mxArray* a) {
  return mxIsDouble(a) && !mxIsComplex(a) && !mxIsSparse(a) && mxGetNumberOfElements(a) > 0 &&
         mxGetNumberOfDimensions(a) <= 3;
}

// A real double scalar that is not infinite or NaN; false otherwise.
bool read_scalar(const mxArray* a, double& value) {
  if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfElements(a) != 1)
    return false;
  const double* p = mxGetPr(a);
  if (p == nullptr) return false;
  value = *p;
  return !mxIsInf(value) && !mxIsNaN(value);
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
  held.rethrow();
  if (result.error != nullptr) {
    mexErrMsgTxt(result.error);
    return;
  }
  mxArray* out = result.output_from_mask ? arrays.find(result.output.data) : outputs.last();
  if (out == nullptr) {
    mexErrMsgTxt(msg::bad_mask_result);
    return;
  }
  arrays.destroy_all_but(out);
  plhs[0] = out;
}
