#ifndef MARLIN_EXT_CELL_CELL_BINDING_H
#define MARLIN_EXT_CELL_CELL_BINDING_H

// What the bindings of the cell and text functions share: the cell records
// read from a host cell, and handing a core's result to the host.

#include <cstddef>
#include <vector>

#include "binding/call_arrays.h"
#include "binding/host_classes.h"
#include "binding/host_memory.h"
#include "binding/mex_arguments.h"
#include "cell/cell_items.h"
#include "mex.h"

namespace marlin::ext::cell_binding {

// The host's code unit: 16-bit in ours, a byte in GNU Octave.
using host_unit = mxChar;
using host_text = basic_text_span<host_unit>;
static_assert(sizeof(host_unit) == 1 || sizeof(host_unit) == 2, "unexpected mxChar");

inline std::vector<std::size_t> dims_of(const mxArray* a) {
  const mwSize n = mxGetNumberOfDimensions(a);
  const mwSize* d = mxGetDimensions(a);
  std::vector<std::size_t> dims;
  for (mwSize i = 0; i < n; ++i) dims.push_back(static_cast<std::size_t>(d[i]));
  return dims;
}

// The records of a host cell array, read element by element as the core
// asks for them.
class host_cell final : public cell_view {
 public:
  explicit host_cell(const mxArray* cell) : cell_view(dims_of(cell)), cell_(cell) {}

  cell_item item(std::size_t k, item_detail detail) const noexcept override {
    cell_item r;
    const mxArray* e = mxGetCell(cell_, static_cast<mwIndex>(k));
    if (e == nullptr) return r;
    r.present = true;
    r.count = mxGetNumberOfElements(e);
    if (detail == item_detail::count) return r;
    r.cls = binding::class_of(e);
    const bool floating = r.cls == class_id::float64 || r.cls == class_id::float32;
    // The scalar read, not the data: a host may copy an array to hand out
    // its data (GNU Octave does), and it reads sparse scalars too.
    if (detail == item_detail::value && r.count == 1 && floating) r.value = mxGetScalar(e);
    // Sparse data hold only the nonzero values: not handed to a core.
    if (detail == item_detail::data && r.count != 0 && element_size(r.cls) != 0 && !mxIsSparse(e))
      r.data = mxGetData(e);
    return r;
  }

 private:
  const mxArray* cell_;
};

// Host memory and outputs of one call, and the end of it: the core's
// output becomes plhs[0], or its error (or a host error the core held) ends
// the call.
struct call {
  binding::call_arrays arrays;
  binding::held_host_error held;
  binding::host_memory memory{held};
  binding::host_outputs outputs{arrays, held};

  // The output array of a successful result, everything else released.
  mxArray* finish(const cell_result& r) {
    held.rethrow();
    if (r.error != nullptr) {
      mexErrMsgTxt(r.error);
      return nullptr;
    }
    mxArray* out = outputs.last();
    arrays.destroy_all_but(out);
    return out;
  }
};

}  // namespace marlin::ext::cell_binding

#endif
