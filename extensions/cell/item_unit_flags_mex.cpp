// flags = item_unit_flags(C [, class_name [, finite_only]]): host binding of
// unit_flags. Inputs after the third are ignored; a second or third input of
// another kind means no class filter or no finite test.

#include "cell/cell_arguments.h"
#include "cell/cell_binding.h"
#include "cell/item_unit_flags.h"
#include "mex.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const marlin::ext::binding::mex_arguments in(nrhs, prhs);
  const marlin::ext::unit_flags_arguments a = marlin::ext::read_unit_flags_arguments(in, nlhs);
  if (a.error != nullptr) {
    mexErrMsgTxt(a.error);
    return;
  }
  marlin::ext::finite_test finite;
  if (a.finite_only) finite = marlin::ext::finite_test_against(mxGetInf(), -mxGetInf(), mxGetNaN());
  marlin::ext::cell_binding::call call;
  const marlin::ext::cell_binding::host_cell cell(prhs[0]);
  plhs[0] = call.finish(marlin::ext::unit_flags(cell, a.filter, finite, call.outputs));
}
