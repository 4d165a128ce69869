#pragma once
// format_value_grid: a double matrix as one character row that reads as a
// table, every value in a 16-character scientific field.

#include <cstddef>

#include "cell/cell_items.h"
#include "common/work_allocator.h"

namespace marlin::ext {

// Width of one field, and of one field with its separator.
inline constexpr std::size_t grid_field_width = 16;
inline constexpr std::size_t grid_cell_width = grid_field_width + 1;

// Writes x into field[0..16): sign (space or "-"), one digit, ".", up to 8
// fraction digits, "e", exponent sign and three exponent digits, then
// spaces. Digits are truncated, never rounded, and found one at a time
// from the power of ten below x; no library number formatting is used.
// The exponent is log10(x) truncated toward zero, so values below 1 have
// the leading digit 0 (0.05: " 0.50000000e-001").
// Values without a logarithm read as their names:
//   0 (either sign)  " 0.0e+000       "
//   +Inf             " Inf            "
//   -Inf             "-Inf            "
//   NaN              " NaN            "
// Defined for Unit = code_unit and char.
template <class Unit>
void format_grid_value(double x, Unit* field) noexcept;

// The R x C column-major matrix `values`, row by row: each value's field
// followed by a tab, the last tab of each row replaced by a line feed, so a
// row takes 17*C code units. The output is 1 x (17*R*C); 0x0 for a 0x0
// matrix and 1x0 for any other empty one. Errors: those of create_output
// (a size beyond size_t cannot be created).
// Writes code units of type Unit (code_unit or char).
template <class Unit>
cell_result format_value_grid(const double* values, std::size_t rows, std::size_t columns,
                              array_factory& outputs);

}  // namespace marlin::ext
