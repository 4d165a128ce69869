// T = text_join(C [, D [, trailing]]): host binding of join_text. Optional
// inputs of another kind keep their defaults (a line feed; false). The
// element records are kept in host memory ("Error allocating temporary
// array." when there is none).

#include "cell/cell_binding.h"
#include "cell/text_join.h"
#include "mex.h"

namespace {
namespace msg = marlin::ext::cell_message;
namespace cb = marlin::ext::cell_binding;
const cb::host_unit line_feed = '\n';
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1 || nrhs > 3 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  if (!mxIsCell(prhs[0])) {
    mexErrMsgTxt(msg::join_input);
    return;
  }
  cb::host_text delimiter{&line_feed, 1};
  bool trailing = false;
  if (mxGetNumberOfElements(prhs[0]) != 0) {  // an empty cell needs no options
    if (nrhs >= 2) delimiter = cb::text_option(prhs[1], delimiter);
    bool unreadable = delimiter.data == nullptr;
    trailing = nrhs >= 3 && cb::flag_option(prhs[2], unreadable);
    if (unreadable) {
      mexErrMsgTxt(msg::input_pointer);
      return;
    }
  }
  cb::call call;
  // The core reads every element twice; a host may charge for each look
  // (GNU Octave does), so the records are read from it once.
  const cb::host_cell cell(prhs[0]);
  if (cell.size() == 0) {
    plhs[0] = call.finish(marlin::ext::join_text(cell, delimiter, trailing, call.outputs));
    return;
  }
  marlin::ext::work_buffer<marlin::ext::cell_item> records(call.memory, cell.size());
  call.held.rethrow();
  if (!records) {
    mexErrMsgTxt(msg::temporary);
    return;
  }
  for (std::size_t k = 0; k < cell.size(); ++k)
    records[k] = cell.item(k, marlin::ext::item_detail::data);
  const marlin::ext::cell_records read(cell.dims(), records.get());
  plhs[0] = call.finish(marlin::ext::join_text(read, delimiter, trailing, call.outputs));
}
