// band_scale: threshold normalisation and one branch-free pass over the map.

#include "volume/band_scale.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

namespace marlin::ext {

namespace msg = band_scale_message;

// Scales a map by two thresholds: magnitudes below the lower one become 0, those between rise
// linearly to 1, and larger ones saturate, with the sign kept for the negative tail. The
// thresholds are first made nonnegative, nonzero and ordered, so callers may pass them in either
// order. The lower one is then eased down by 1e-13 so that a value equal to it still passes.
// scale_map checks the map, creates the output and picks the scale instance for the requested
// tails.
band_thresholds normalise_thresholds(double lt, double ut) noexcept {
  lt = std::fabs(lt);
  if (lt == 0) lt = 1e-7;
  ut = std::fabs(ut);
  if (ut == 0) ut = 2e-7;
  if (ut < lt) std::swap(lt, ut);
  if (ut == lt) ut = ut + 1e-7;
  band_thresholds t;
  t.range = ut - lt;
  t.lower = lt - 1e-13;
  return t;
}

namespace {

// Tails as a template argument, so the loop carries no selector test. A
// NaN quotient (only from a NaN threshold) takes the saturated value.
template <int Tails>
void scale(const double* in, double* out, std::size_t n, band_thresholds t) noexcept {
  const double lower = t.lower, range = t.range;
  std::size_t i = 0;
#if defined(__GNUC__)
  // Two elements at a time, by the same operations in the same order.
  typedef double doubles2 __attribute__((vector_size(16)));
  const doubles2 lo = doubles2{} + lower, r = doubles2{} + range, one = doubles2{} + 1.0,
                 zero = {};
  for (; i + 2 <= n; i += 2) {
    doubles2 v;
    std::memcpy(&v, in + i, sizeof v);
    // Inf - Inf and NaN - NaN are both NaN, which never equals zero, so those lanes end as 0.
    const auto finite = (v - v) == zero;  // false for infinities and NaN
    // The odd-looking comparisons build whole-lane masks: all true for the positive tail alone,
    // all false for the negative one, and by sign for both.
    const auto positive = Tails == 1 ? v == v || v != v : Tails == 2 ? v != v && v == v : v > zero;
    const doubles2 x = (positive ? v - lo : v + lo) / r;
    const doubles2 up = v >= lo ? (x < one ? x : one) : zero;
    const doubles2 down = v <= -lo ? (x > -one ? x : -one) : zero;
    const doubles2 o = finite ? (positive ? up : down) : zero;
    std::memcpy(out + i, &o, sizeof o);
  }
#endif
  // Handles the last element of an odd count, or the whole map where the vector loop is not
  // compiled; both loops must keep giving the same values.
  for (; i < n; ++i) {
    const double v = in[i];
    const bool positive = Tails == 1 || (Tails == 3 && v > 0);
    // With thresholds 2 and 4, range is 2: 3 gives about 0.5, 5 is capped at 1, 1 gives 0, and -3
    // gives about -0.5 when the negative tail is selected.
    const double x = (positive ? v - lower : v + lower) / range;
    const double up = v >= lower ? (x < 1 ? x : 1) : 0;
    const double down = v <= -lower ? (x > -1 ? x : -1) : 0;
    out[i] = std::isfinite(v) ? (positive ? up : down) : 0;
  }
}

}  // namespace

band_scale_result scale_map(const typed_array& map, double lt, double ut, double tails,
                            array_factory& arrays) {
  band_scale_result res;
  if (map.cls != class_id::float64 || (map.data == nullptr && !map.empty())) {
    res.error = msg::map_not_double;
    return res;
  }
  if (map.ndims() > 3) {
    res.error = msg::map_dims;
    return res;
  }
  const band_thresholds t = normalise_thresholds(lt, ut);
  res.output = arrays.create(class_id::float64, map.dims);
  if (res.output.cls == class_id::unknown) {
    res.error = msg::creating_output;
    return res;
  }
  const std::size_t n = map.numel();
  if (res.output.data == nullptr && n != 0) {
    res.error = msg::output_data;
    return res;
  }
  const auto* in = map.as<const double>();
  auto* out = res.output.as<double>();
  // tails is compared as a double without rounding, so 1.5 selects no instance and nothing is
  // written to the output.
  if (tails == 1) {
    scale<1>(in, out, n, t);
  } else if (tails == 2) {
    scale<2>(in, out, n, t);
  } else if (tails == 3) {
    scale<3>(in, out, n, t);
  }
  return res;
}

}  // namespace marlin::ext
