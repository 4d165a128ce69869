#pragma once
// unit_flags: which elements of a cell array hold exactly one value,
// optionally of one class and optionally finite.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cell/cell_items.h"
#include "common/work_allocator.h"

namespace marlin::ext {

// The class a name selects, class_id::unknown for none. Only names of 4 to
// 7 characters are looked at, and only their leading characters decide:
// "l..." logical, "c..." char (so "cell" selects char), "d..." double,
// "s..." single (so "struct" selects single); "int" or "uint" followed by
// 8, 1, 3 or 6 the integer class of that width. Anything else: none.
class_id class_filter_from_name(std::string_view name) noexcept;

// The finite test compares bit patterns, not values: a NaN whose bits differ
// from the host's NaN counts as finite.
struct finite_test {
  bool enabled = false;
  std::uint64_t plus_inf = 0;
  std::uint64_t minus_inf = 0;
  std::uint64_t host_nan = 0;
};

// The bit patterns of +inf, -inf and the given NaN.
finite_test finite_test_against(double plus_inf, double minus_inf, double host_nan) noexcept;

// Whether v's bits are one of the test's three patterns.
bool is_nonfinite(const finite_test& finite, double v) noexcept;

// flags(k) = 1 when element k holds an array of exactly one element, of
// class `filter` unless that is unknown, and, when the test is enabled and
// the class is double or single, whose value (widened to double) has none
// of the three bit patterns. Errors: those of create_output. A template
// over the cell_view given, as blank_flags.
template <class View>
cell_result unit_flags(const View& cell, class_id filter, const finite_test& finite,
                       array_factory& outputs) {
  cell_result r = create_output(outputs, class_id::logical, cell.dims());
  if (r.error != nullptr || r.output.empty()) return r;
  auto* flags = r.output.template as<std::uint8_t>();
  const item_detail detail = finite.enabled                ? item_detail::value
                             : filter != class_id::unknown ? item_detail::cls
                                                           : item_detail::count;
  const std::size_t n = cell.size();
  // Written as a value, not under a branch: the elements' kinds are often
  // mixed at random.
  for (std::size_t k = 0; k < n; ++k) {
    const cell_item e = cell.item(k, detail);
    bool unit = e.present && e.count == 1 && (filter == class_id::unknown || e.cls == filter);
    if (unit && finite.enabled && (e.cls == class_id::float64 || e.cls == class_id::float32))
      unit = !is_nonfinite(finite, e.value);
    flags[k] = unit ? 1 : 0;
  }
  return r;
}

}  // namespace marlin::ext
