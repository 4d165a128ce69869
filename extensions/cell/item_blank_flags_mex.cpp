// flags = item_blank_flags(C): host binding of blank_flags.

#include "cell/cell_binding.h"
#include "cell/item_blank_flags.h"
#include "mex.h"

namespace msg = marlin::ext::cell_message;

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    // Keeps prhs[0] from being read without a checked count should the error call return.
    return;
  }
  if (!mxIsCell(prhs[0])) {
    mexErrMsgTxt(msg::blank_input);
    return;
  }
  marlin::ext::cell_binding::call call;
  const marlin::ext::cell_binding::host_cell cell(prhs[0]);
  // The flags are made through `call.outputs`, which is where `finish` looks for the array to hand
  // back.
  plhs[0] = call.finish(marlin::ext::blank_flags(cell, call.outputs));
}
