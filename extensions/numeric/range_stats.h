#pragma once
// range_stats core: minimum, maximum, mean, the positions of the extremes
// and optionally the variance of an array of any real class, in one pass.
// No host types.

#include <cstdint>

#include "common/typed_array.h"

namespace marlin::ext {

namespace range_stats_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* no_output = "Error creating output argument.";
inline constexpr const char* no_output_data = "Invalid data pointer in output argument.";
inline constexpr const char* bad_class = "Invalid input class.";
}  // namespace range_stats_message

// Mode bits.
inline constexpr int range_variance = 1;     // Welford mean and variance
inline constexpr int range_finite_only = 4;  // pass over +-Inf and the host's NaN

// Classes range_statistics accepts: double, single, the 8- to 32-bit
// integers and logical.
bool range_class_accepted(class_id c) noexcept;

// The mode from a second input: `usable` when it was a double scalar that
// is neither infinite nor NaN. Values in [0, 7] are truncated and masked
// with 5 for double and single, with 1 for the other classes; anything
// else gives 0.
int range_mode(class_id cls, bool usable, double value) noexcept;

// out = [minimum, maximum, mean, position of the minimum, position of the
// maximum, variance] over the elements of x in storage order; positions
// count from 1 and are N + 1 when no extreme was recorded. `nan_bits` is
// the bit pattern of the host's NaN. An empty x gives [Inf, -Inf, NaN, 0, 0,
// 0], with NaN last when `second_input` is set. x's class must be accepted
// unless x is empty.
void range_statistics(const typed_array& x, int mode, bool second_input, std::uint64_t nan_bits,
                      double out[6]) noexcept;

}  // namespace marlin::ext
