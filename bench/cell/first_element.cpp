// n = first_element(C): the element count of C's first element. Touching one
// element is enough for Octave to hand the whole cell over to a module, so
// its time is what any module pays before doing any work on a cell.
#include "mex.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || nlhs > 1 || !mxIsCell(prhs[0]) || mxGetNumberOfElements(prhs[0]) == 0) {
    mexErrMsgTxt("first_element(C): C a non-empty cell array");
    return;
  }
  const mxArray* e = mxGetCell(prhs[0], 0);
  plhs[0] = mxCreateDoubleScalar(e == nullptr ? 0.0 : static_cast<double>(mxGetNumberOfElements(e)));
}
