/*
 * Joins the texts of a cell array in two passes. The first checks every element's class and adds
 * up the exact length, so that one output of the right size can be created. The second copies the
 * units and delimiters into it through a single advancing pointer, which stays in bounds because
 * both passes count the same things.
 */
#include "cell/text_join.h"

#include <algorithm>
#include <limits>

namespace marlin::ext {

namespace {

// Sum of the elements' code units and the delimiters. Null, or "All cells
// must be of type char." for an element without a text, or "Couldn't
// allocate memory for output." for a length beyond size_t.
const char* joined_length(const cell_view& cell, std::size_t delimiter, bool trailing,
                          std::size_t& length) noexcept {
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  const std::size_t n = cell.size();
  // n - 1 cannot wrap, because join_text returns early for an empty cell. Three elements with a
  // two-unit delimiter need 2 * 2 = 4 units, or 6 with `trailing`.
  const std::size_t delimiters = trailing ? n : n - 1;
  // Dividing tests the product for overflow without computing it.
  bool too_long = delimiter != 0 && delimiters > most / delimiter;
  length = too_long ? 0 : delimiters * delimiter;
  for (std::size_t k = 0; k < n; ++k) {
    const cell_item e = cell.item(k, item_detail::cls);
    if (!e.present || e.cls != class_id::text) return cell_message::join_element;
    // Once the length is too long the loop still runs on, so a non-text element anywhere is
    // reported in preference to the size.
    too_long = too_long || e.count > most - length;
    if (!too_long) length += e.count;
  }
  return too_long ? cell_message::output_creation : nullptr;
}

}  // namespace

template <class Unit>
cell_result join_text(const cell_view& cell, const basic_text_span<Unit>& delimiter, bool trailing,
                      array_factory& outputs) {
  const std::size_t n = cell.size();
  if (n == 0) return create_output(outputs, class_id::text, {0, 0});
  std::size_t length = 0;
  if (const char* error = joined_length(cell, delimiter.size, trailing, length))
    return cell_result{error, {}};
  cell_result r = create_output(outputs, class_id::text, {1, length});
  if (r.error != nullptr || r.output.empty()) return r;
  Unit* out = r.output.as<Unit>();
  for (std::size_t k = 0; k < n; ++k) {
    // Copied at once, as the data stay valid only until the next item call.
    const cell_item e = cell.item(k, item_detail::data);
    if (e.count != 0) {
      if (e.data == nullptr) return cell_result{cell_message::input_pointer, {}};
      const auto* units = static_cast<const Unit*>(e.data);
      out = std::copy(units, units + e.count, out);
    }
    if (k + 1 < n || trailing)
      out = std::copy(delimiter.data, delimiter.data + delimiter.size, out);
  }
  return r;
}

// The template is defined in this file, so both unit types are instantiated here for other callers
// to link against.
template cell_result join_text(const cell_view&, const basic_text_span<code_unit>&, bool,
                               array_factory&);
template cell_result join_text(const cell_view&, const basic_text_span<char>&, bool,
                               array_factory&);

}  // namespace marlin::ext
