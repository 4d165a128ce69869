// S = rank_concordance(X, dim): host binding of pair_signs.

#include <cmath>
#include <limits>
#include <vector>

#include "binding/host_classes.h"
#include "mex.h"
#include "numeric/numeric_binding.h"
#include "numeric/rank_concordance.h"

namespace {
namespace msg = marlin::ext::rank_concordance_message;
namespace nb = marlin::ext::numeric_binding;
}  // namespace

// Checks X and dim, sizes the output by replacing the extent along dim with its pair count, and
// has pair_signs fill it. The checks run from dim's form through its value to X's class, so the
// first failure decides the message. The core counts dimensions from 0, the caller from 1.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2 || nlhs != 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  const mxArray* x = prhs[0];
  const mxArray* dim = prhs[1];
  // A sparse X has no full data to read: it counts as not numeric.
  if (!mxIsDouble(dim) || mxIsSparse(dim) || mxGetNumberOfElements(dim) != 1 || !mxIsNumeric(x) ||
      mxIsSparse(x)) {
    mexErrMsgTxt(msg::bad_dim_class);
    return;
  }
  const double dv = *static_cast<const double*>(nb::input_data(dim, nb::no_input_data));
  const mwSize ndims = mxGetNumberOfDimensions(x);
  if (!std::isfinite(dv) || dv < 1 || dv > static_cast<double>(ndims)) {
    mexErrMsgTxt(msg::bad_dim);
    return;
  }
  // A fractional dim is truncated after the range check: 2.7 on a 3-D array selects the second
  // dimension, d = 1.
  const std::size_t d = static_cast<std::size_t>(dv) - 1;
  const marlin::ext::class_id cls = marlin::ext::binding::to_core_class(mxGetClassID(x));
  if (!marlin::ext::is_numeric(cls) || mxIsComplex(x)) {
    mexErrMsgTxt(msg::bad_class);
    return;
  }
  const std::vector<std::size_t> in_dims = nb::extents_of(x);
  const std::vector<std::size_t> out_dims = marlin::ext::pair_sign_extents(in_dims, d);
  std::vector<mwSize> extents;
  for (std::size_t e : out_dims) {
    if (e > static_cast<std::size_t>(std::numeric_limits<mwSize>::max())) {
      mexErrMsgTxt(msg::no_output);
      return;
    }
    extents.push_back(static_cast<mwSize>(e));
  }
  double* out = nullptr;
  mxArray* S = nb::double_array(extents, msg::no_output, msg::no_output_data, &out);
  // out is null for an empty output, for instance when the extent along dim is 1 and there are no
  // pairs; X's data is then not needed.
  if (out != nullptr) {
    const void* data = nb::input_data(x, nb::no_input_data);
    marlin::ext::pair_signs(cls, data, in_dims, d, nb::host_nan_bits(), out);
  }
  plhs[0] = S;
}
