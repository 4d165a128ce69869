// [U, S, V] = matrix_factor(X): host binding of factor_matrix.

#include <cstdio>

#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mex.h"
#include "numeric/matrix_factor.h"
#include "numeric/numeric_binding.h"

namespace {

namespace msg = marlin::ext::matrix_factor_message;
namespace nb = marlin::ext::numeric_binding;

// Checks X, creates the three outputs and hands their raw pointers to factor_matrix, which fills U
// (m x m), S (m x n) and V (n x n). The core gets its working memory through host_memory, and
// whatever held has kept is raised once the core has returned. An error from the core ends the
// call with no output set; otherwise all three factors are returned, and a nonzero result adds a
// warning.
const char* const no_output = "Error creating output argument.";
const char* const no_output_data = "Invalid data pointer in output argument.";

// The outputs are delivered either way; a failed factorisation says so.
void warn_about(int result) {
  if (result == 0) return;
  if (result == marlin::ext::svd_no_memory) {
    mexWarnMsgTxt("No memory for the working vector: the factors were not computed.");
    return;
  }
  // The longest text is 83 characters, with an 11-character int, so it fits with its terminator.
  char text[96];
  std::snprintf(text, sizeof text,
                "No convergence within 30 QR steps (result %d): the factors are incomplete.",
                result);
  mexWarnMsgTxt(text);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || nlhs != 3) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  const mxArray* x = prhs[0];
  // Only the real values are read; a sparse array has no full data to read.
  if (mxGetNumberOfDimensions(x) != 2 || mxGetNumberOfElements(x) == 0 || !mxIsDouble(x) ||
      mxIsSparse(x)) {
    mexErrMsgTxt(msg::bad_input);
    return;
  }
  const mwSize m = mxGetDimensions(x)[0], n = mxGetDimensions(x)[1];
  const double* xd = static_cast<const double*>(nb::input_data(x, nb::no_input_data));
  double *u = nullptr, *s = nullptr, *v = nullptr;
  mxArray* U = nb::double_matrix(m, m, no_output, no_output_data, &u);
  mxArray* S = nb::double_matrix(m, n, no_output, no_output_data, &s);
  mxArray* V = nb::double_matrix(n, n, no_output, no_output_data, &v);

  marlin::ext::binding::held_host_error held;
  marlin::ext::binding::host_memory memory(held);
  const marlin::ext::matrix_factor_outcome out =
      marlin::ext::factor_matrix(static_cast<int>(m), static_cast<int>(n), xd, u, s, v, memory);
  // Comes before out is looked at, so a held host error takes precedence over the core's own
  // message.
  held.rethrow();
  if (out.error != nullptr) {
    mexErrMsgTxt(out.error);
    return;
  }
  plhs[0] = U;
  plhs[1] = S;
  plhs[2] = V;
  warn_about(out.result);
}
