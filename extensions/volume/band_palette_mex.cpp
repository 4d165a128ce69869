// rgb = band_palette(map, LUT): host binding of colour_map. Only the number
// of inputs is checked, as the function has always done.

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mex.h"
#include "volume/band_palette.h"
#include "volume/volume_binding.h"

namespace {

using marlin::ext::binding::is_real_full;
namespace msg = marlin::ext::band_palette_message;
namespace vb = marlin::ext::volume_binding;

bool is_double(const mxArray* a) { return mxIsDouble(a) && is_real_full(a); }

}  // namespace

void mexFunction(int /*nlhs*/, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  const mxArray* map = prhs[0];
  const mxArray* lut = prhs[1];
  const char* error = nullptr;
  if (!is_double(map)) {
    error = msg::map_not_double;
  } else if (mxGetNumberOfDimensions(map) != 2) {
    error = msg::map_not_2d;
  } else if (!is_double(lut)) {
    error = msg::lut_not_double;
  } else if (mxGetNumberOfDimensions(lut) != 2) {
    error = msg::lut_not_2d;
  }
  if (error != nullptr) {
    mexErrMsgTxt(error);
    return;
  }
  void* map_data = mxGetData(map);
  void* lut_data = mxGetData(lut);
  if ((map_data == nullptr && mxGetNumberOfElements(map) != 0) ||
      (lut_data == nullptr && mxGetNumberOfElements(lut) != 0)) {
    mexErrMsgTxt(map_data == nullptr ? msg::map_not_double : msg::lut_not_double);
    return;
  }

  marlin::ext::binding::call_arrays arrays;
  marlin::ext::binding::held_host_error held;
  marlin::ext::binding::host_memory memory(held);
  vb::ordered_outputs outputs(arrays, held);
  // The remaining checks (columns, even count, at most 120 per tail) are the
  // core's, in that order.
  const marlin::ext::band_palette_result r =
      marlin::ext::colour_map(marlin::ext::binding::view_of(map, map_data),
                              marlin::ext::binding::view_of(lut, lut_data), memory, outputs);
  vb::rethrow_held(arrays, held);
  if (r.error != nullptr) {
    vb::fail(arrays, r.error);
    return;
  }
  plhs[0] = outputs[0];
}
