// range_statistics: one pass, each element converted to double. Sum and
// running mean are strictly left to right in storage order.

#include "numeric/range_stats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/class_dispatch.h"
#include "numeric/predicted_welford.h"

namespace marlin::ext {
namespace {

// Reduces an array to six doubles: extremes, mean, extreme positions and variance. range_mode
// turns a raw option value into mode bits; range_statistics answers an empty array itself and
// otherwise dispatches on the element class to scan_mode, which picks one pass by those bits. Each
// pass fills a single running, whose starting infinities let the first finite element become both
// minimum and maximum. range_statistics then derives the outputs from it.
struct running {
  double minimum = std::numeric_limits<double>::infinity();
  double maximum = -std::numeric_limits<double>::infinity();
  double sum = 0;  // the running mean in Welford mode
  double m2 = 0;
  double count = 0;
  std::size_t min_at = 0, max_at = 0;  // 1-based; 0: none
};

std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Mode 1: every element counted, the mean's chain run ahead in blocks.
template <class T>
void scan_welford(const T* p, std::size_t n, running& r) {
  welford_state w;
  running_extremes e{r.minimum, r.maximum};
  welford_update(p, n, w, e);
  // Positional, so it relies on the field order of running: the mean lands in sum.
  r = {e.minimum, e.maximum, w.mean, w.m2, w.count, e.min_at, e.max_at};
}

// Both flags are compile-time, so the loop carries no mode test per element.
template <class T, bool FiniteOnly, bool Welford>
void scan(const T* p, std::size_t n, std::uint64_t nan_bits, running& r) {
  double minimum = r.minimum, maximum = r.maximum, sum = 0, m2 = 0, count = 0;
  std::size_t min_at = 0, max_at = 0;
  // The running sum is one chain of dependent additions, too slow for the
  // hardware to run ahead on its own: the data is fetched 2 KB ahead.
  constexpr std::size_t ahead = 2048 / sizeof(T), group = 64 / sizeof(T) < 8 ? 8 : 64 / sizeof(T);
  for (std::size_t i0 = 0; i0 < n; i0 += group) {
    __builtin_prefetch(p + i0 + ahead);
    const std::size_t end = std::min(n, i0 + group);
    for (std::size_t i = i0; i < end; ++i) {
      const double v = static_cast<double>(p[i]);
      if constexpr (FiniteOnly) {
        // NaN is matched by bit pattern, so a NaN with other bits is still counted and carries
        // into the sum.
        if (std::isinf(v) || bits_of(v) == nan_bits) continue;
      }
      count += 1;
      if constexpr (Welford) {
        const double d = v - sum;
        sum = sum + d / count;
        // Uses the old and the new mean. For 2, 4 the second step has d = 2, mean 3, and m2 = 2 *
        // (4 - 3) = 2.
        m2 = m2 + d * (v - sum);
      } else {
        sum += v;
      }
      if (v > maximum) {
        maximum = v;
        // Positions index the whole array, passed-over elements included.
        max_at = i + 1;
      }
      if (v < minimum) {
        minimum = v;
        min_at = i + 1;
      }
    }
  }
  r.minimum = minimum;
  r.maximum = maximum;
  r.sum = sum;
  r.m2 = m2;
  r.count = count;
  r.min_at = min_at;
  r.max_at = max_at;
}

template <class T>
void scan_mode(const T* p, std::size_t n, int mode, std::uint64_t nan_bits, running& r) {
  switch (mode) {
    case 0:
      scan<T, false, false>(p, n, nan_bits, r);
      break;
    case range_variance:
      scan_welford(p, n, r);
      break;
    case range_finite_only:
      scan<T, true, false>(p, n, nan_bits, r);
      break;
    // Mode 5, the only other value the caller's mask lets through.
    default:
      scan<T, true, true>(p, n, nan_bits, r);
      break;
  }
}

}  // namespace

bool range_class_accepted(class_id c) noexcept { return c == class_id::logical || is_numeric(c); }

int range_mode(class_id cls, bool usable, double value) noexcept {
  // Written as a negation so that NaN fails too; the bound also keeps the cast below in range.
  if (!usable || !(value >= 0 && value <= 7)) return 0;
  const int mode = static_cast<int>(value);  // toward zero
  const bool floating = cls == class_id::float64 || cls == class_id::float32;
  // For example, 7 becomes 5 for double but 1 for an integer class, which holds no Inf or NaN to
  // pass over.
  return mode & (floating ? range_variance | range_finite_only : range_variance);
}

void range_statistics(const typed_array& x, int mode, bool second_input, std::uint64_t nan_bits,
                      double out[6]) noexcept {
  const double inf = std::numeric_limits<double>::infinity();
  double nan;
  std::memcpy(&nan, &nan_bits, sizeof nan);
  const std::size_t n = x.numel();
  // Must precede the dispatch, since an empty x may have a class that is not accepted.
  if (n == 0) {
    const double empty[6] = {inf, -inf, nan, 0, 0, second_input ? nan : 0};
    std::memcpy(out, empty, sizeof empty);
    return;
  }
  running r;
  mode &= range_variance | range_finite_only;
  dispatch_numeric_or_logical(x.cls, [&](auto tag) {
    using T = typename decltype(tag)::type;
    scan_mode(x.as<const T>(), n, mode, nan_bits, r);
  });
  const bool welford = (mode & range_variance) != 0;
  double mean;
  if (welford)
    mean = r.sum;
  else if (mode & range_finite_only)
    mean = r.sum / r.count;
  else
    mean = r.sum / static_cast<double>(n);
  // One past the last position. An array of only +Inf in mode 0 never goes below the starting
  // minimum, so its minimum is reported here.
  const double none = static_cast<double>(n) + 1;
  out[0] = r.minimum;
  out[1] = r.maximum;
  out[2] = mean;
  out[3] = r.min_at != 0 ? static_cast<double>(r.min_at) : none;
  out[4] = r.max_at != 0 ? static_cast<double>(r.max_at) : none;
  // A single finite element gives 0 / 0, hence NaN.
  out[5] = welford ? r.m2 / (r.count - 1) : 0;
}

}  // namespace marlin::ext
