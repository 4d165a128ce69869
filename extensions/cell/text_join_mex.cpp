// T = text_join(C [, D [, trailing]]): host binding of join_text. Optional
// inputs of another kind keep their defaults (a line feed; false). The
// element records are kept in host memory ("Error allocating temporary
// array." when there is none).

#include "cell/cell_arguments.h"
#include "cell/cell_binding.h"
#include "cell/text_join.h"
#include "mex.h"

namespace {
namespace msg = marlin::ext::cell_message;
namespace cb = marlin::ext::cell_binding;
}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const marlin::ext::binding::mex_arguments in(nrhs, prhs);
  const auto a = marlin::ext::read_join_arguments(in, nlhs);
  if (a.error != nullptr) {
    mexErrMsgTxt(a.error);
    return;
  }
  cb::call call;
  // The core reads every element twice; a host may charge for each look
  // (GNU Octave does), so the records are read from it once.
  const cb::host_cell cell(prhs[0]);
  if (cell.size() == 0) {
    plhs[0] = call.finish(marlin::ext::join_text(cell, a.delimiter, a.trailing, call.outputs));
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
  plhs[0] = call.finish(marlin::ext::join_text(read, a.delimiter, a.trailing, call.outputs));
}
