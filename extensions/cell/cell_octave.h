#ifndef MARLIN_EXT_CELL_CELL_OCTAVE_H
#define MARLIN_EXT_CELL_CELL_OCTAVE_H

// What the Octave faces of the cell and text functions share: an Octave
// cell read in place, element by element as the core asks.

#include <octave/oct.h>

#include <complex>
#include <cstddef>

#include "binding/octave_face.h"
#include "cell/cell_items.h"

namespace marlin::ext::octave_face {

class octave_cell final : public cell_view {
 public:
  explicit octave_cell(const Cell& cell)
      : cell_view(extents_of(cell.dims())), cell_(cell), elements_(cell.data()) {}

  // Octave's cells always hold an array ([] when nothing was put there), as
  // the MEX layer hands them out too. Of the data, only text is handed
  // out: the one kind a core reads from a cell.
  cell_item item(std::size_t k, item_detail detail) const noexcept override {
    const octave_value& e = elements_[k];
    cell_item r;
    r.present = true;
    r.count = static_cast<std::size_t>(e.numel());
    if (detail == item_detail::count) return r;
    r.cls = class_of(e);
    if (detail == item_detail::value && r.count == 1) r.value = real_value(e, r.cls);
    if (detail == item_detail::data && r.count != 0 && r.cls == class_id::text)
      r.data = e.char_array_value().data();  // shared with the element
    return r;
  }

 private:
  // The real part, as the MEX layer reads a scalar; 0 for other classes.
  static double real_value(const octave_value& e, class_id cls) noexcept {
    try {
      if (cls == class_id::float64)
        return e.iscomplex() ? std::real(e.complex_value()) : e.double_value();
      if (cls == class_id::float32)
        return e.iscomplex() ? std::real(e.float_complex_value()) : e.float_value();
    } catch (...) {
    }
    return 0;
  }

  Cell cell_;  // holds the elements while they are read
  const octave_value* elements_;
};

// The output of a core's result, or its error reported.
inline octave_value finish(const char* function, const cell_result& r,
                           const octave_outputs& outputs) {
  if (r.error != nullptr) report(function, r.error);
  return outputs.value(0);
}

}  // namespace marlin::ext::octave_face

#endif
