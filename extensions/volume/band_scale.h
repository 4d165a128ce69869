#pragma once
// band_scale core: maps a statistical map onto [-1, 1], both tails apart:
// magnitudes below the lower threshold give 0, between the thresholds they
// rise linearly, above the upper one they saturate at +-1.

#include "common/typed_array.h"
#include "common/work_allocator.h"

namespace marlin::ext {

namespace band_scale_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* map_not_double = "Input map must be of type double.";
inline constexpr const char* map_dims = "Input map must be 2D or 3D.";
inline constexpr const char* lt_not_double = "Input lt must be of type double.";
inline constexpr const char* lt_not_scalar = "Input lt must be 1x1.";
inline constexpr const char* ut_not_double = "Input ut must be of type double.";
inline constexpr const char* ut_not_scalar = "Input ut must be 1x1.";
inline constexpr const char* creating_output = "Error creating first output mxArray.";
inline constexpr const char* output_data = "Error getting data pointers to output mxArray.";
}  // namespace band_scale_message

// The thresholds as the scaling uses them: lower = |lt| (1e-7 for 0) and
// upper = |ut| (2e-7 for 0), exchanged when upper < lower, upper raised by
// 1e-7 when equal; range = upper - lower; then lower is lowered by 1e-13.
struct band_thresholds {
  double lower = 0;
  double range = 0;
};
band_thresholds normalise_thresholds(double lt, double ut) noexcept;

struct band_scale_result {
  const char* error = nullptr;  // one of band_scale_message, null on success
  typed_array output;           // double, the map's extents
};

// out = band_scale(map, lt, ut, tails) on typed arrays.
//
// tails: 1 the positive tail, 2 the negative tail, 3 both (values above 0
// by the positive rule, the others by the negative one); any other value
// leaves the output all zero. Positive rule: v >= lower gives
// min(1, (v - lower) / range); negative rule: v <= -lower gives
// max(-1, (v + lower) / range); everything else, infinities and every NaN
// give 0. The output comes from `arrays`.
band_scale_result scale_map(const typed_array& map, double lt, double ut, double tails,
                            array_factory& arrays);

}  // namespace marlin::ext
