/*
 * Turns a column-major double matrix into one row of characters laid out as a table.
 * format_value_grid sizes and creates the output, then walks the matrix row by row, has
 * format_grid_value fill each field and adds the separator itself. format_grid_value scales the
 * number by a power of ten and peels off its digits one by one, while zero, NaN and the infinities
 * go through write_named as fixed texts. Its caller must supply room for grid_field_width units.
 */
#include "cell/value_grid_chars.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace marlin::ext {

namespace {

constexpr int fraction_digits = 8;
template <class Unit>
Unit digit(int d) noexcept {
  return static_cast<Unit>('0' + d);
}

// Writes `text` and pads the field with spaces.
template <class Unit>
void write_named(const char* text, Unit* field) noexcept {
  std::size_t i = 0;
  for (; text[i] != 0; ++i) field[i] = static_cast<Unit>(text[i]);
  for (; i < grid_field_width; ++i) field[i] = static_cast<Unit>(' ');
}

}  // namespace

template <class Unit>
void format_grid_value(double x, Unit* field) noexcept {
  const Unit space = static_cast<Unit>(' ');
  static const double ln10 = std::log(10.0);
  if (std::isnan(x)) return write_named(" NaN", field);
  if (std::isinf(x)) return write_named(x < 0 ? "-Inf" : " Inf", field);
  if (x == 0) return write_named(" 0.0e+000", field);

  Unit* p = field;
  *p++ = x < 0 ? static_cast<Unit>('-') : space;
  if (x < 0) x = -x;
  int e = static_cast<int>(std::log10(x));  // toward zero: below 1 the leading digit is 0
  // Subnormal x has fewer digits than a field holds; its power of ten is
  // coarse too, but the field still reads back as x.
  double m = x / std::exp(e * ln10);
  int d = static_cast<int>(std::min(m, 99.0));  // clamped: cannot exceed int
  // A power of ten that came out too small leaves m at 10 or more; moving one place keeps the
  // leading digit a single character.
  if (d > 9) {
    d = 1;
    m /= 10;
    ++e;
  }
  *p++ = digit<Unit>(d);
  *p++ = static_cast<Unit>('.');
  int written = 0;
  while (written < fraction_digits) {
    m = 10 * (m - d);
    d = static_cast<int>(std::min(m, 9.0));
    *p++ = digit<Unit>(d);
    ++written;
    // Tested after the digit is written, so 2 becomes " 2.0e+000" with one fraction digit, and the
    // seven unused places end up as trailing spaces.
    if (m == 0) break;
  }
  *p++ = static_cast<Unit>('e');
  *p++ = static_cast<Unit>(e < 0 ? '-' : '+');
  if (e < 0) e = -e;
  const int hundreds = e / 100;
  const int tens = (e - 100 * hundreds) / 10;
  *p++ = digit<Unit>(hundreds);
  *p++ = digit<Unit>(tens);
  *p++ = digit<Unit>(e % 10);
  for (; written < fraction_digits; ++written) *p++ = space;
}

template <class Unit>
cell_result format_value_grid(const double* values, std::size_t rows, std::size_t columns,
                              array_factory& outputs) {
  if (rows == 0 && columns == 0) return create_output(outputs, class_id::text, {0, 0});
  constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
  const std::size_t n = rows * columns;
  // Dividing finds an overflow before the wrapped n is used; the test on columns avoids a zero
  // divisor.
  if (columns != 0 && (rows > most / columns || n > most / grid_cell_width))
    return cell_result{cell_message::output_creation, {}};
  cell_result r = create_output(outputs, class_id::text, {1, n * grid_cell_width});
  if (r.error != nullptr || r.output.empty()) return r;
  Unit* out = r.output.as<Unit>();
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t j = 0; j < columns; ++j) {
      format_grid_value(values[i + rows * j], out);
      out[grid_field_width] = static_cast<Unit>('\t');
      out += grid_cell_width;
    }
    // Empty matrices have returned by now, so out[-1] is the tab just written; with 3 columns the
    // first line feed lands at index 50.
    out[-1] = static_cast<Unit>('\n');
  }
  return r;
}

template void format_grid_value(double, code_unit*) noexcept;
template void format_grid_value(double, char*) noexcept;
template cell_result format_value_grid<code_unit>(const double*, std::size_t, std::size_t,
                                                  array_factory&);
template cell_result format_value_grid<char>(const double*, std::size_t, std::size_t,
                                             array_factory&);

}  // namespace marlin::ext
