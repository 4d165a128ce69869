/*
 * Maps a class name to a class filter from a few leading characters, and tests doubles against
 * three stored bit patterns. finite_test_against encodes the patterns once; is_nonfinite then
 * encodes each value through the same bits_of, so both sides compare as plain integers. No state
 * is kept between calls.
 */
#include "cell/item_unit_flags.h"

#include <cstring>

namespace marlin::ext {

namespace {

std::uint64_t bits_of(double v) noexcept {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The integer class of "int"/"uint" followed by `width` (its first digit).
class_id integer_class(bool is_unsigned, char width) noexcept {
  switch (width) {
    case '8':
      return is_unsigned ? class_id::uint8 : class_id::int8;
    case '1':
      return is_unsigned ? class_id::uint16 : class_id::int16;
    case '3':
      return is_unsigned ? class_id::uint32 : class_id::int32;
    case '6':
      return is_unsigned ? class_id::uint64 : class_id::int64;
    default:
      return class_id::unknown;
  }
}

}  // namespace

class_id class_filter_from_name(std::string_view name) noexcept {
  if (name.size() < 4 || name.size() > 7) return class_id::unknown;
  switch (name[0]) {
    case 'l':
      return class_id::logical;
    case 'c':
      return class_id::text;
    case 'd':
      return class_id::float64;
    case 's':
      return class_id::float32;
    default:
      break;
  }
  // The digit sits right after the prefix: "int32" has '3' at index 3 and gives int32.
  if (name.substr(0, 3) == "int") return integer_class(false, name[3]);
  if (name.substr(0, 4) == "uint") return integer_class(true, name[4]);
  return class_id::unknown;
}

finite_test finite_test_against(double plus_inf, double minus_inf, double host_nan) noexcept {
  return finite_test{true, bits_of(plus_inf), bits_of(minus_inf), bits_of(host_nan)};
}

bool is_nonfinite(const finite_test& finite, double v) noexcept {
  const std::uint64_t b = bits_of(v);
  // Comparing as doubles could not catch NaN, which is unequal even to itself.
  return b == finite.plus_inf || b == finite.minus_inf || b == finite.host_nan;
}

}  // namespace marlin::ext
