// flags = item_unit_flags(C [, class_name [, finite_only]]): host binding of
// unit_flags. Inputs after the third are ignored; a second or third input of
// another kind means no class filter or no finite test.

#include <string_view>

#include "cell/cell_binding.h"
#include "cell/item_unit_flags.h"
#include "mex.h"

namespace {

using marlin::ext::class_id;
namespace msg = marlin::ext::cell_message;

// The filter a char input of 4 to 7 characters names; none otherwise.
class_id class_filter(const mxArray* name) {
  const std::size_t n = mxGetNumberOfElements(name);
  if (!mxIsChar(name) || n < 4 || n > 7) return class_id::unknown;
  char text[8] = {};
  if (mxGetString(name, text, sizeof text) != 0) return class_id::unknown;
  return marlin::ext::class_filter_from_name(std::string_view(text, n));
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  if (!mxIsCell(prhs[0])) {
    mexErrMsgTxt(msg::unit_input);
    return;
  }
  const class_id filter = nrhs >= 2 ? class_filter(prhs[1]) : class_id::unknown;
  marlin::ext::finite_test finite;
  bool unreadable = false;
  if (nrhs >= 3 && marlin::ext::cell_binding::flag_option(prhs[2], unreadable))
    finite = marlin::ext::finite_test_against(mxGetInf(), -mxGetInf(), mxGetNaN());
  if (unreadable) {
    mexErrMsgTxt(msg::input_pointer);
    return;
  }
  marlin::ext::cell_binding::call call;
  const marlin::ext::cell_binding::host_cell cell(prhs[0]);
  plhs[0] = call.finish(marlin::ext::unit_flags(cell, filter, finite, call.outputs));
}
