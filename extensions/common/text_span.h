#pragma once
// Character data as code units, as the host stores them: 16-bit in ours,
// 8-bit (bytes of UTF-8) in GNU Octave. The text cores and the argument
// checks are written once for either unit.

#include <cstddef>
#include <cstdint>

namespace marlin::ext {

using code_unit = std::uint16_t;

// A run of code units that the caller owns.
template <class Unit>
struct basic_text_span {
  const Unit* data = nullptr;
  std::size_t size = 0;
};
using text_span = basic_text_span<code_unit>;

}  // namespace marlin::ext
