#pragma once
// band_palette core: an RGB image of a scaled two-tailed map through a
// colour table whose first half colours the positive tail and second half
// the negative tail.

#include <cstdint>

#include "common/typed_array.h"
#include "common/work_allocator.h"

namespace marlin::ext {

namespace band_palette_message {
inline constexpr const char* bad_count = "Bad number of input arguments.";
inline constexpr const char* map_not_double = "Input map must be of type double.";
inline constexpr const char* map_not_2d = "Input map must be 2D.";
inline constexpr const char* lut_not_double = "LUT must be of type double.";
inline constexpr const char* lut_not_2d = "LUT must be 2D.";
inline constexpr const char* lut_columns = "LUT must be of size Cx3.";
inline constexpr const char* lut_odd = "LUT must contain even number of colors.";
inline constexpr const char* lut_too_many = "Only up to 120 colors (per tail) supported.";
inline constexpr const char* creating_output = "Error creating output.";
inline constexpr const char* output_data = "Error allocating memory for output.";
inline constexpr const char* allocating_lut = "Error allocating uint8 LUT buffer.";
}  // namespace band_palette_message

// A table value as a byte: truncated toward zero, its low 8 bits (300 ->
// 44, -1 -> 255). Infinities and NaN, which have no integer part, give 0.
std::uint8_t palette_byte(double v) noexcept;

struct band_palette_result {
  const char* error = nullptr;  // one of band_palette_message, null on success
  typed_array output;           // uint8 X x Y x 3: red, green, blue planes
};

// rgb = band_palette(map, LUT) on typed arrays.
//
// `map`: double X x Y. `lut`: double C x 3, C = 2n, n <= 120; rows 1..n
// colour v > 0, rows n+1..2n v < 0, by the magnitude: index
// (n - 1) * min(|v|, 1) truncated. v = 0, infinities and every NaN stay
// black, as does everything for a 0 x 3 table. The byte table comes from
// `memory`, the output from `arrays`.
band_palette_result colour_map(const typed_array& map, const typed_array& lut,
                               work_allocator& memory, array_factory& arrays);

}  // namespace marlin::ext
