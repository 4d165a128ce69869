// [pieces, count] = string_explode(S [, D [, skip_empty [, any_of [, quotes]]]]):
// host binding of explode_text. Optional inputs of another kind keep their
// defaults (a tab; false).

#include <algorithm>

#include "cell/cell_arguments.h"
#include "cell/cell_binding.h"
#include "cell/string_explode.h"
#include "mex.h"

namespace {

using marlin::ext::text_pieces;
using marlin::ext::cell_binding::host_text;
using marlin::ext::cell_binding::host_unit;
namespace msg = marlin::ext::cell_message;
namespace cb = marlin::ext::cell_binding;

// A 1xL char array of piece i (0x0 when empty), or null after reporting.
mxArray* piece_array(const host_text& s, const text_pieces& pieces, std::size_t i) {
  const std::size_t length = pieces.length(i);
  // Positions 3 to 5 give length 3 and a 1x3 array; length 0 turns the row extent to 0 too.
  const mwSize dims[2] = {length == 0 ? 0 : 1, static_cast<mwSize>(length)};
  mxArray* a = mxCreateCharArray(2, dims);
  if (a == nullptr) {
    mexErrMsgTxt(msg::output_creation);
    return nullptr;
  }
  // Leaves before the data pointer is requested, so a null pointer for an array without elements
  // is not reported as a failure.
  if (length == 0) return a;
  mxChar* out = mxGetChars(a);
  if (out == nullptr) {
    // Nothing else holds this array yet, and mexErrMsgTxt normally does not come back, so it is
    // destroyed before the report.
    mxDestroyArray(a);
    mexErrMsgTxt(msg::output_pointer);
    return nullptr;
  }
  const host_unit* from = s.data + pieces.start(i);
  std::copy(from, from + length, out);
  return a;
}

// The 1xK cell of the pieces, kept in `arrays`.
mxArray* piece_cell(const host_text& s, const text_pieces& pieces,
                    marlin::ext::binding::call_arrays& arrays) {
  mxArray* cell = mxCreateCellMatrix(1, static_cast<mwSize>(pieces.size()));
  if (cell == nullptr) {
    mexErrMsgTxt(msg::output_creation);
    return nullptr;
  }
  // Registered before the loop, so the cell is already held by `arrays` if a later piece fails.
  arrays.keep(cell);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    mxArray* a = piece_array(s, pieces, i);
    if (a == nullptr) return nullptr;
    // The cell takes over the piece, which is why pieces are not registered in `arrays` one by
    // one.
    mxSetCell(cell, static_cast<mwIndex>(i), a);
  }
  return cell;
}

// The 1x1 double `count`, kept in `arrays`.
mxArray* count_array(std::size_t count, marlin::ext::binding::call_arrays& arrays) {
  mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
  if (a == nullptr) {
    mexErrMsgTxt(msg::output_creation);
    return nullptr;
  }
  arrays.keep(a);
  double* p = mxGetPr(a);
  if (p == nullptr) {
    mexErrMsgTxt(msg::output_pointer);
    return nullptr;
  }
  *p = static_cast<double>(count);
  return a;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const marlin::ext::binding::mex_arguments in(nrhs, prhs);
  const auto a = marlin::ext::read_explode_arguments(in, nlhs);
  if (a.error != nullptr) {
    mexErrMsgTxt(a.error);
    return;
  }
  const host_text& s = a.text;
  cb::call call;
  mxArray* cell = nullptr;
  std::size_t count = 0;
  {
    // The block ends the life of the position arrays as soon as the cell is built, before the
    // count array is created.
    text_pieces pieces(call.memory);
    const char* error = marlin::ext::explode_text(s, a.options, pieces);
    // Comes before the error test, so a failure held back during allocation surfaces ahead of the
    // core's own message.
    call.held.rethrow();
    if (error != nullptr) {
      mexErrMsgTxt(error);
      return;
    }
    cell = piece_cell(s, pieces, call.arrays);
    // Copied out because `pieces` is gone after this block.
    count = pieces.size();
  }
  mxArray* total = nlhs == 2 ? count_array(count, call.arrays) : nullptr;
  call.arrays.destroy_all_but(std::vector<const mxArray*>{cell, total});
  plhs[0] = cell;
  // The second output slot exists only when two outputs were requested.
  if (nlhs == 2) plhs[1] = total;
}
