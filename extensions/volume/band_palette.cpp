// band_palette: argument checks of the core, the byte table, and one
// branch-free pass over the map.

#include "volume/band_palette.h"

#include <cfloat>
#include <cmath>
#include <cstddef>

namespace marlin::ext {

namespace msg = band_palette_message;

// Colours a 2-D map through a table of doubles. colour_map checks both arrays, creates the x by y
// by 3 output, has fill_table convert the colours to bytes with an extra black row, and lets paint
// look up each map value. Each value becomes one row index, used alike in the red, green and blue
// planes, so black needs no branch of its own.
std::uint8_t palette_byte(double v) noexcept {
  if (!std::isfinite(v)) return 0;
  // fmod is exact, so this is the integer part modulo 256 for any size.
  double r = std::fmod(std::trunc(v), 256.0);
  // fmod keeps the sign of its first argument, so -1 stays -1 here and becomes 255.
  if (r < 0) r += 256.0;
  return static_cast<std::uint8_t>(r);
}

namespace {

const char* check_arguments(const typed_array& map, const typed_array& lut) noexcept {
  if (map.cls != class_id::float64 || (map.data == nullptr && !map.empty()))
    return msg::map_not_double;
  if (map.ndims() != 2) return msg::map_not_2d;
  if (lut.cls != class_id::float64 || (lut.data == nullptr && !lut.empty()))
    return msg::lut_not_double;
  if (lut.ndims() != 2) return msg::lut_not_2d;
  // dims[1] may be read only because the table is known to be 2-D by now.
  if (lut.dims[1] != 3) return msg::lut_columns;
  const std::size_t c = lut.dims[0];
  if (c % 2 != 0) return msg::lut_odd;
  // The limit is per tail: 240 rows pass, 242 do not.
  if (c / 2 > 120) return msg::lut_too_many;
  return nullptr;
}

// Three planes of 2n + 1 entries: the table's rows, then black.
void fill_table(const double* lut, std::size_t colours, std::uint8_t* table) noexcept {
  // The extra entry per plane is the black one, at index colours, which paint reaches as 2 * n.
  const std::size_t plane = colours + 1;
  for (std::size_t c = 0; c < 3; ++c) {
    for (std::size_t r = 0; r < colours; ++r) table[c * plane + r] = palette_byte(lut[r + colours * c]);
    table[c * plane + colours] = 0;
  }
}

void paint(const double* map, std::size_t count, std::size_t n, const std::uint8_t* table,
           std::uint8_t* out) noexcept {
  const std::size_t plane = 2 * n + 1;
  const std::uint8_t *red = table, *green = table + plane, *blue = table + 2 * plane;
  std::uint8_t *r = out, *g = out + count, *b = out + 2 * count;
  // n must be at least 1: for 0 the unsigned n - 1 would wrap around. colour_map keeps that case
  // out.
  const double top = static_cast<double>(n - 1);
  const auto black = static_cast<std::uint32_t>(2 * n);
  for (std::size_t k = 0; k < count; ++k) {
    const double v = map[k];
    const double a = std::fabs(v);
    // (n - 1) * |v| for |v| < 1, n - 1 from 1 up; infinities and NaN end
    // black below, and are kept in range here.
    const auto i = static_cast<std::uint32_t>(top * (a < 1 ? a : 1));
    // Comparisons with NaN are false, so NaN is neither positive nor negative, just like 0 and the
    // infinities.
    const bool positive = v > 0 && v <= DBL_MAX, negative = v < 0 && v >= -DBL_MAX;
    // With n = 4, 0.5 gives i = trunc(3 * 0.5) = 1 and row 1; -0.5 gives row 4 + 1 = 5; 0 gives
    // row 8, the black one.
    const std::uint32_t idx = positive ? i : negative ? static_cast<std::uint32_t>(n) + i : black;
    r[k] = red[idx];
    g[k] = green[idx];
    b[k] = blue[idx];
  }
}

}  // namespace

band_palette_result colour_map(const typed_array& map, const typed_array& lut,
                               work_allocator& memory, array_factory& arrays) {
  band_palette_result res;
  if ((res.error = check_arguments(map, lut))) return res;
  const std::size_t x = map.dims[0], y = map.dims[1], colours = lut.dims[0];
  res.output = arrays.create(class_id::uint8, {x, y, 3});
  // An output of class unknown is how a failed creation shows.
  if (res.output.cls == class_id::unknown) {
    res.error = msg::creating_output;
    return res;
  }
  const std::size_t count = x * y;
  if (res.output.data == nullptr && count != 0) {
    res.error = msg::output_data;
    return res;
  }
  work_buffer<std::uint8_t> table(memory, 3 * (colours + 1));
  if (!table) {
    res.error = msg::allocating_lut;
    return res;
  }
  fill_table(lut.as<const double>(), colours, table.get());
  // An empty table has no colours to look up, so the output stays as arrays created it.
  if (colours != 0) paint(map.as<const double>(), count, colours / 2, table.get(), res.output.as<std::uint8_t>());
  return res;
}

}  // namespace marlin::ext
