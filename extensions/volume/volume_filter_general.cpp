// Edge replication, convolution rows and output rounding for general kernels.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "volume/volume_filter_parts.h"

namespace marlin::ext::volume_filter_parts {

void replicate_edges(double* b, extents3 p, extents3 h) noexcept {
  const std::size_t nx = p.x - 2 * h.x, ny = p.y - 2 * h.y, nz = p.z - 2 * h.z;
  const std::size_t s = p.slice();
  // Rows of the interior slices, left and right of the interior.
  for (std::size_t z = h.z; z < h.z + nz; ++z) {
    for (std::size_t y = h.y; y < h.y + ny; ++y) {
      double* row = b + y * p.x + z * s;
      const double first = row[h.x], last = row[h.x + nx - 1];
      for (std::size_t x = 0; x < h.x; ++x) row[x] = first;
      for (std::size_t x = h.x + nx; x < p.x; ++x) row[x] = last;
    }
  }
  // Whole rows below and above the interior rows.
  const std::size_t row_bytes = p.x * sizeof(double);
  for (std::size_t z = h.z; z < h.z + nz; ++z) {
    double* slice = b + z * s;
    for (std::size_t y = 0; y < h.y; ++y)
      std::memcpy(slice + y * p.x, slice + h.y * p.x, row_bytes);
    for (std::size_t y = h.y + ny; y < p.y; ++y) {
      std::memcpy(slice + y * p.x, slice + (h.y + ny - 1) * p.x, row_bytes);
    }
  }
  // Whole slices below and above the interior slices.
  const std::size_t slice_bytes = s * sizeof(double);
  for (std::size_t z = 0; z < h.z; ++z) std::memcpy(b + z * s, b + h.z * s, slice_bytes);
  for (std::size_t z = h.z + nz; z < p.z; ++z)
    std::memcpy(b + z * s, b + (h.z + nz - 1) * s, slice_bytes);
}

namespace {

// Each lane sums its own output element in tap order, exactly as the scalar
// loop does: lanes only change how many elements advance together.
#if defined(__GNUC__)
typedef double lane_pair __attribute__((vector_size(16)));

template <std::size_t... V>
void convolve_block(const double* src, const kernel_tap* taps, std::size_t tap_count, double* acc,
                    std::index_sequence<V...>) noexcept {
  lane_pair a[sizeof...(V)] = {};
  for (std::size_t t = 0; t < tap_count; ++t) {
    const double* s = src + taps[t].delta;
    const lane_pair w = {taps[t].weight, taps[t].weight};
    auto step = [&](std::size_t v) {
      lane_pair x;
      std::memcpy(&x, s + 2 * v, sizeof x);
      a[v] += x * w;
    };
    (step(V), ...);
  }
  std::memcpy(acc, a, sizeof a);
}
constexpr std::size_t wide_block = 16;  // elements advanced together
#endif

double convolve_one(const double* src, const kernel_tap* taps, std::size_t tap_count) noexcept {
  double a = 0;
  for (std::size_t t = 0; t < tap_count; ++t) a += src[taps[t].delta] * taps[t].weight;
  return a;
}

}  // namespace

void convolve_row(const double* src, const kernel_tap* taps, std::size_t tap_count, double* acc,
                  std::size_t n) noexcept {
  std::size_t x = 0;
#if defined(__GNUC__)
  for (; x + wide_block <= n; x += wide_block) {
    convolve_block(src + x, taps, tap_count, acc + x, std::make_index_sequence<wide_block / 2>{});
  }
  for (; x + 4 <= n; x += 4)
    convolve_block(src + x, taps, tap_count, acc + x, std::make_index_sequence<2>{});
#endif
  for (; x < n; ++x) acc[x] = convolve_one(src + x, taps, tap_count);
}

// NaN gives 0; a rounded value beyond the 32-bit range is held at the
// nearest limit, which keeps wildly large sums at the extreme of the class.
std::int32_t round_to_int32(double v) noexcept {
  if (std::isnan(v)) return 0;
  const double r = v > 0 ? v + 0.5 : v - 0.5;
  if (r >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483649.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

// Negative values wrap through the signed 32-bit form (-2.5 gives 2^32 - 2);
// NaN gives 0 and values beyond [-2^31, 2^32) are held at those limits.
std::uint32_t round_to_uint32(double v) noexcept {
  if (std::isnan(v)) return 0;
  const double r = v + 0.5;
  if (r >= 4294967296.0) return std::numeric_limits<std::uint32_t>::max();
  if (r >= 0) return static_cast<std::uint32_t>(r);
  if (r <= -2147483649.0) return 0x80000000u;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(r));
}

}  // namespace marlin::ext::volume_filter_parts
