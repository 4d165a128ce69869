// [M, N] = flexmask(V, t, selector, form [, size]) for GNU Octave: the host
// function our stand-in host has built in, here as a module over the same core.

#include <vector>

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "host/flexmask.h"
#include "mex.h"

namespace {

using marlin::ext::typed_array;
namespace binding = marlin::ext::binding;
namespace msg = marlin::ext::flexmask_message;

// Anything but a real full array reaches the core as class unknown.
typed_array argument_view(const mxArray* a) {
  if (!binding::is_real_full(a)) return typed_array{};
  return binding::view_of(a, mxGetData(a));
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  std::vector<typed_array> views;
  for (int i = 0; i < nrhs && i < 5; ++i) views.push_back(argument_view(prhs[i]));
  std::vector<const typed_array*> inputs;
  for (const typed_array& v : views) inputs.push_back(&v);

  binding::call_arrays arrays;
  binding::held_host_error held;
  binding::host_outputs outputs(arrays, held);
  const marlin::ext::flexmask_result r =
      marlin::ext::run_flexmask(nlhs, nrhs, inputs.data(), outputs);
  held.rethrow();
  // Octave puts the function's name in front of a module's message itself.
  if (r.error != nullptr) {
    mexErrMsgTxt(r.error + msg::name_length);
    return;
  }
  mxArray* mask = outputs.last();
  if (nlhs > 1) {
    plhs[1] = mxCreateDoubleScalar(r.count);
    if (plhs[1] == nullptr) {
      mexErrMsgTxt(msg::out_of_memory + msg::name_length);
      return;
    }
  }
  arrays.destroy_all_but(mask);
  plhs[0] = mask;
}
