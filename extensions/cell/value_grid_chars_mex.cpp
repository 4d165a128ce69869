// T = value_grid_chars(X, ...): host binding of format_value_grid. Inputs
// after the first are accepted and ignored.

#include "binding/arguments.h"
#include "cell/cell_binding.h"
#include "cell/value_grid_chars.h"
#include "mex.h"

namespace msg = marlin::ext::cell_message;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nrhs > 4 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  const mxArray* x = prhs[0];
  // Sparse data hold only the nonzeros, and a complex value has no one
  // field: neither is read as a double matrix.
  if (!mxIsDouble(x) || !marlin::ext::binding::is_real_full(x)) {
    mexErrMsgTxt(msg::grid_class);
    return;
  }
  if (mxGetNumberOfDimensions(x) != 2) {
    mexErrMsgTxt(msg::grid_shape);
    return;
  }
  const std::size_t rows = mxGetM(x), columns = mxGetN(x);
  const double* values = rows * columns != 0 ? mxGetPr(x) : nullptr;
  if (rows * columns != 0 && values == nullptr) {
    mexErrMsgTxt(msg::input_pointer);
    return;
  }
  marlin::ext::cell_binding::call call;
  plhs[0] = call.finish(marlin::ext::format_value_grid<marlin::ext::cell_binding::host_unit>(
      values, rows, columns, call.outputs));
}
