// R = range_stats(X [, mode]): host binding of range_statistics.

#include "binding/arguments.h"
#include "binding/host_classes.h"
#include "mex.h"
#include "numeric/numeric_binding.h"
#include "numeric/range_stats.h"

namespace {
namespace msg = marlin::ext::range_stats_message;
namespace nb = marlin::ext::numeric_binding;
using marlin::ext::class_id;
}  // namespace

// Wraps X in a typed_array view without copying its elements, works out the mode from the optional
// second input and lets range_statistics fill a 1 x 6 output. An empty X skips the class check and
// keeps a view without data, since the core answers it with fixed values.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nrhs > 2 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  double* r = nullptr;
  mxArray* R = nb::double_matrix(1, 6, msg::no_output, msg::no_output_data, &r);
  const mxArray* x = prhs[0];
  marlin::ext::typed_array view;
  view.dims = nb::extents_of(x);
  if (view.numel() != 0) {
    view.cls = marlin::ext::binding::to_core_class(mxGetClassID(x));
    // Sparse and complex data are not plain element arrays of the class.
    if (!marlin::ext::range_class_accepted(view.cls) || !nb::is_real_full(x)) {
      mexErrMsgTxt(msg::bad_class);
      return;
    }
    view.data = nb::input_data(x, nb::no_input_data);
  }
  double value = 0;
  // prhs[1] is read only when there are two inputs. An unusable second input gives mode 0, yet
  // still counts as present for an empty X.
  const bool usable = nrhs == 2 && marlin::ext::binding::read_scalar(prhs[1], value);
  const int mode = marlin::ext::range_mode(view.cls, usable, value);
  marlin::ext::range_statistics(view, mode, nrhs == 2, nb::host_nan_bits(), r);
  plhs[0] = R;
}
