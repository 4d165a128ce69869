#pragma once
// join_text: the texts of a cell array in one row, a delimiter between them.

#include "cell/cell_items.h"
#include "common/work_allocator.h"

namespace marlin::ext {

// A 1xL text: the code units of element 1 (column-major), the delimiter,
// those of element 2, ..., those of element n, and the delimiter once more
// when trailing. A cell with no elements gives a 0x0 text.
//
// Every element must hold a text ("All cells must be of type char."; a cell
// that holds no array is rejected too, since it has no class to test).
// Other errors: those of create_output, "Invalid pointer of input data."
// for an element whose code units cannot be read.
// Elements' data and the delimiter are code units of type Unit (code_unit
// or char).
template <class Unit>
cell_result join_text(const cell_view& cell, const basic_text_span<Unit>& delimiter, bool trailing,
                      array_factory& outputs);

}  // namespace marlin::ext
