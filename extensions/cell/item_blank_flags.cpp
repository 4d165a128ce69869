/*
 * Asks each element for its count alone, the smallest detail, and writes one byte per element into
 * an output that create_output shaped like the cell.
 */
#include "cell/item_blank_flags.h"

#include <cstdint>

namespace marlin::ext {

cell_result blank_flags(const cell_view& cell, array_factory& outputs) {
  cell_result r = create_output(outputs, class_id::logical, cell.dims());
  if (r.error != nullptr || r.output.empty()) return r;
  auto* flags = r.output.as<std::uint8_t>();
  const std::size_t n = cell.size();
  for (std::size_t k = 0; k < n; ++k) {
    const cell_item e = cell.item(k, item_detail::count);
    flags[k] = !e.present || e.count == 0 ? 1 : 0;
  }
  return r;
}

}  // namespace marlin::ext
