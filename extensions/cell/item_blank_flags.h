#pragma once
// blank_flags: which elements of a cell array are blank.

#include "cell/cell_items.h"
#include "common/work_allocator.h"

namespace marlin::ext {

// flags(k) = 1 when element k holds no array or an array with no elements,
// else 0; flags is a logical array with the cell's extents, made by
// `outputs`. Errors: "Couldn't allocate memory for output.", "Invalid pointer
// of output data.".
cell_result blank_flags(const cell_view& cell, array_factory& outputs);

}  // namespace marlin::ext
