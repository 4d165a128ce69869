#pragma once
// blank_flags: which elements of a cell array are blank.

#include <cstddef>
#include <cstdint>

#include "cell/cell_items.h"
#include "common/work_allocator.h"

namespace marlin::ext {

// flags(k) = 1 when element k holds no array or an array with no elements,
// else 0; flags is a logical array with the cell's extents, made by
// `outputs`. Errors: "Couldn't allocate memory for output.", "Invalid pointer
// of output data.". A template over the cell_view given, so that a final
// view's element reads are direct calls in the loop.
template <class View>
cell_result blank_flags(const View& cell, array_factory& outputs) {
  cell_result r = create_output(outputs, class_id::logical, cell.dims());
  if (r.error != nullptr || r.output.empty()) return r;
  auto* flags = r.output.template as<std::uint8_t>();
  const std::size_t n = cell.size();
  for (std::size_t k = 0; k < n; ++k) {
    const cell_item e = cell.item(k, item_detail::count);
    flags[k] = !e.present || e.count == 0 ? 1 : 0;
  }
  return r;
}

}  // namespace marlin::ext
