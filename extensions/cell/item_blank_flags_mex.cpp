// flags = item_blank_flags(C): host binding of blank_flags.

#include "cell/cell_arguments.h"
#include "cell/cell_binding.h"
#include "cell/item_blank_flags.h"
#include "mex.h"

// Checks the counts and the class before prhs[0] is read as a cell, then returns the core's
// logical flags.
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const marlin::ext::binding::mex_arguments in(nrhs, prhs);
  if (const char* error = marlin::ext::check_blank_flags_arguments(in, nlhs)) {
    mexErrMsgTxt(error);
    return;
  }
  marlin::ext::cell_binding::call call;
  const marlin::ext::cell_binding::host_cell cell(prhs[0]);
  // The core runs first; finish then raises a held host error ahead of the result's own.
  plhs[0] = call.finish(marlin::ext::blank_flags(cell, call.outputs));
}
