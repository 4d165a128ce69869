// G = gram_product(X): host binding of gram_matrix.

#include <cstddef>

#include "mex.h"
#include "numeric/gram_product.h"
#include "numeric/numeric_binding.h"

namespace {
namespace msg = marlin::ext::gram_product_message;
namespace nb = marlin::ext::numeric_binding;
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  const mxArray* x = prhs[0];
  // Arrays with more than two dimensions are refused here because only the first two extents are
  // read below.
  if (mxGetNumberOfDimensions(x) != 2 || !mxIsDouble(x) || !nb::is_real_full(x)) {
    mexErrMsgTxt(msg::bad_input);
    return;
  }
  const mwSize m = mxGetDimensions(x)[0], n = mxGetDimensions(x)[1];
  const double* xd = static_cast<const double*>(nb::input_data(x, nb::no_input_data));
  double* g = nullptr;
  mxArray* G = nb::double_matrix(n, n, "Error creating output argument.",
                                 "Invalid data pointer in output argument.", &g);
  // With no columns G stays 0 x 0 and there is nothing to sum. No rows but n = 3 still makes the
  // call, which yields a 3 x 3 matrix of zeros.
  if (n > 0)
    marlin::ext::gram_matrix(static_cast<std::size_t>(m), static_cast<std::size_t>(n), xd, g);
  plhs[0] = G;
}
