// i = leading_index(X [, s]), [i, sub] = leading_index(...): host binding of
// find_first_nonzero.

#include <vector>

#include "binding/host_classes.h"
#include "mex.h"
#include "numeric/leading_index.h"
#include "numeric/numeric_binding.h"

namespace {
namespace msg = marlin::ext::leading_index_message;
namespace nb = marlin::ext::numeric_binding;
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nrhs > 2 || nlhs > 2) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  const mxArray* x = prhs[0];
  marlin::ext::typed_array view;
  // The extents come first because count, which limits the start position, is derived from them.
  view.dims = nb::extents_of(x);
  const std::size_t count = view.numel();
  marlin::ext::search_start start;
  // A second argument that is not a full double scalar is ignored without an error, leaving the
  // default forward search from position 0.
  if (nrhs == 2 && mxIsDouble(prhs[1]) && !mxIsSparse(prhs[1]) &&
      mxGetNumberOfElements(prhs[1]) == 1) {
    const double* s = static_cast<const double*>(nb::input_data(prhs[1], nb::no_input_data));
    // Over 5 elements, 2 starts forward at position 1 and -1 backward at position 4. An empty X
    // has no valid start, so any value tested here is an error.
    if (!marlin::ext::start_from(*s, count, start)) {
      mexErrMsgTxt(msg::bad_start);
      return;
    }
  }
  view.cls = marlin::ext::binding::to_core_class(mxGetClassID(x));
  // Sparse and complex data are not plain element arrays of the class.
  if (!marlin::ext::leading_class_accepted(view.cls) || !nb::is_real_full(x)) {
    mexErrMsgTxt(msg::bad_class);
    return;
  }
  view.data = nb::input_data(x, nb::no_input_data);
  const std::size_t k =
      count == 0 ? marlin::ext::not_found : marlin::ext::find_first_nonzero(view, start);
  const bool found = k != marlin::ext::not_found;

  double* p = nullptr;
  mxArray* first =
      nb::double_matrix(found ? 1 : 0, found ? 1 : 0, msg::no_scalar, msg::no_scalar_data, &p);
  if (found) *p = static_cast<double>(k) + 1;
  mxArray* second = nullptr;
  if (nlhs == 2) {
    // For a 2 x 3 array, k = 3 gives the subscripts 2 and 2, while the first output is 4.
    const std::vector<double> sub =
        found ? marlin::ext::subscripts_of(k, view.dims) : std::vector<double>{};
    const mwSize width = static_cast<mwSize>(sub.size());
    // p is reused for the second output, so the first value must already be stored by now.
    second = nb::double_matrix(found ? 1 : 0, width, msg::no_row, msg::no_row_data, &p);
    for (std::size_t i = 0; i < sub.size(); ++i) p[i] = sub[i];
  }
  plhs[0] = first;
  if (nlhs == 2) plhs[1] = second;
}
