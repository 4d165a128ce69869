// [cs, cv, l, c] = blob_label(volume [, k [, m]]): host binding of
// label_blobs. Checks the arguments, takes k and m when they are usable
// (silently the defaults otherwise), and builds c as a host cell array.

#include <cstddef>
#include <limits>

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mex.h"
#include "volume/blob_label.h"
#include "volume/volume_binding.h"

namespace {

using marlin::ext::binding::call_arrays;
using marlin::ext::binding::held_host_error;
using marlin::ext::binding::is_real_full;
using marlin::ext::binding::read_scalar;
using marlin::ext::binding::view_of;
namespace msg = marlin::ext::blob_label_message;
namespace vb = marlin::ext::volume_binding;

// The cell output c, its matrices placed in it as they are created.
class host_cells final : public marlin::ext::cluster_cells {
 public:
  host_cells(call_arrays& arrays, held_host_error& held) : arrays_(arrays), held_(held) {}

  bool create(std::size_t n) noexcept override {
    try {
      if (n > static_cast<std::size_t>(std::numeric_limits<mwSize>::max())) return false;
      cell_ = mxCreateCellMatrix(1, static_cast<mwSize>(n));
      if (cell_ != nullptr) arrays_.keep(cell_);
      return cell_ != nullptr;
    } catch (...) {
      held_.hold();
      return false;
    }
  }

  double* create_item(std::size_t j, std::size_t rows) noexcept override {
    try {
      if (rows > static_cast<std::size_t>(std::numeric_limits<mwSize>::max())) return nullptr;
      mxArray* m = mxCreateDoubleMatrix(static_cast<mwSize>(rows), 3, mxREAL);
      if (m == nullptr) return nullptr;
      mxSetCell(cell_, static_cast<mwIndex>(j), m);  // the cell owns it now
      return mxGetPr(m);
    } catch (...) {
      held_.hold();
      return nullptr;
    }
  }

  mxArray* cell() const { return cell_; }

 private:
  call_arrays& arrays_;
  held_host_error& held_;
  mxArray* cell_ = nullptr;
};

bool is_volume(const mxArray* a) {
  return mxIsLogical(a) && is_real_full(a) && mxGetNumberOfElements(a) >= 8 &&
         mxGetNumberOfDimensions(a) <= 3;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nlhs > 4) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  if (!is_volume(prhs[0])) {
    mexErrMsgTxt(msg::bad_volume);
    return;
  }
  const double elements = static_cast<double>(mxGetNumberOfElements(prhs[0]));
  double k = 2, m = 1, v = 0;
  if (nrhs >= 2 && read_scalar(prhs[1], v) && v >= 1 && v <= 5) k = v;
  if (nrhs >= 3 && read_scalar(prhs[2], v) && v >= 1 && v <= 0.5 * elements) m = v;
  void* data = mxGetData(prhs[0]);
  if (data == nullptr) {
    mexErrMsgTxt(msg::bad_volume);
    return;
  }

  call_arrays arrays;
  held_host_error held;
  marlin::ext::binding::host_memory memory(held);
  vb::ordered_outputs outputs(arrays, held);
  host_cells cells(arrays, held);
  const int wanted = nlhs < 1 ? 1 : nlhs;
  const marlin::ext::blob_label_result r = marlin::ext::label_blobs(
      view_of(prhs[0], data), marlin::ext::blob_connectivity_code(k),
      static_cast<std::size_t>(m), wanted, memory, outputs, &cells);
  vb::rethrow_held(arrays, held);
  if (r.error != nullptr) {
    vb::fail(arrays, r.error);
    return;
  }
  // Created in the order cv, cs, l (cs alone for one output).
  if (wanted == 1) {
    plhs[0] = outputs[0];
    return;
  }
  plhs[0] = outputs[1];
  plhs[1] = outputs[0];
  if (wanted >= 3) plhs[2] = outputs[2];
  if (wanted == 4) plhs[3] = cells.cell();
}
