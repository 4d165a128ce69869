#pragma once
// leading_index core: the first (or, searching backwards, the last) non-zero
// element of an array. No host types.

#include <cstddef>
#include <vector>

#include "common/typed_array.h"

namespace marlin::ext {

namespace leading_index_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* bad_start = "Invalid start index given.";
inline constexpr const char* bad_class = "Invalid input class.";
inline constexpr const char* no_scalar = "Error allocating 1x1 output argument.";
inline constexpr const char* no_scalar_data = "Error addressing 1x1 output argument.";
inline constexpr const char* no_row = "Error allocating 1xN output argument.";
inline constexpr const char* no_row_data = "Error addressing 1xN output argument.";
}  // namespace leading_index_message

struct search_start {
  std::size_t position = 0;  // 0-based first element examined
  bool backward = false;
};

// The start for a given position s (truncated toward zero) over n elements:
// s >= 1 searches forward from s - 1, s <= -1 backward from n + s. False for
// s = 0, NaN, infinity or a start outside the array.
bool start_from(double s, std::size_t n, search_start& start) noexcept;

// Classes find_first_nonzero accepts: logical, the 8- to 32-bit integers,
// single and double.
bool leading_class_accepted(class_id c) noexcept;

inline constexpr std::size_t not_found = static_cast<std::size_t>(-1);

// 0-based position of the first non-zero element met from `start` in its
// direction, or not_found. Zero is 0.0 by comparison for double (-0.0 is
// zero, NaN is not) and all-zero bits for the other classes (a single -0.0
// is not zero). start.position must lie inside x.
std::size_t find_first_nonzero(const typed_array& x, search_start start) noexcept;

// 1-based subscripts of the 0-based linear position k in an array of
// extents dims.
std::vector<double> subscripts_of(std::size_t k, const std::vector<std::size_t>& dims);

}  // namespace marlin::ext
