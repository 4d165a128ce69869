#pragma once
// Building blocks of volume_filter, kept apart from the argument handling so
// that each can be checked on its own.

#include <array>
#include <cstddef>
#include <cstdint>

namespace marlin::ext::volume_filter_parts {

// Extents of a 3-D block; for padded arrays the slice size is x * y.
struct extents3 {
  std::size_t x = 1, y = 1, z = 1;
  std::size_t slice() const noexcept { return x * y; }
  std::size_t total() const noexcept { return x * y * z; }
};

// 3x3x3 byte tables, entry dx + 3*dy + 9*dz standing for offset
// (dx-1, dy-1, dz-1).
using neighbourhood_table = std::array<std::uint8_t, 27>;
const neighbourhood_table& neighbourhood_7() noexcept;
const neighbourhood_table& neighbourhood_19() noexcept;
const neighbourhood_table& neighbourhood_27() noexcept;

enum class counting_way {
  scatter,  // each nonzero mask element adds itself to its neighbours
  shifted,  // the whole mask, shifted by each offset, added in a linear pass
};

// For every p in [S+PX+1, PX*PY*PZ-(S+PX+1)) and every offset d of the
// table, counts[p+d] is raised by one when mask[p] is nonzero (set to one
// instead when set_to_one). Both ways leave the same counts.
void count_neighbours(const std::uint8_t* mask, std::uint8_t* counts, extents3 padded,
                      const neighbourhood_table& table, counting_way way, bool set_to_one) noexcept;

// out[i] = 1 where counts[i] >= required, else 0.
void mark_at_least(const std::uint8_t* counts, std::uint8_t* out, std::size_t n,
                   std::uint8_t required) noexcept;

// Scatter when fewer than one element in six is set: volume_elements / count
// > 6, where a count of 0 means "not given" and the nonzero bytes among the
// first volume_elements bytes of the mask are counted instead.
counting_way choose_counting_way(std::size_t volume_elements, double count,
                                 const std::uint8_t* mask) noexcept;

// Fills the margins of a padded volume holding its interior at offset
// `margin`: afterwards every element equals the interior element at its
// coordinates clamped into the interior.
void replicate_edges(double* padded_data, extents3 padded, extents3 margin) noexcept;

// One tap of the convolution: output element e receives weight * src[e + delta].
struct kernel_tap {
  double weight;
  std::ptrdiff_t delta;
};

// acc[x] = sum over taps, in tap order, starting from +0:
//   acc[x] += src[x + taps[i].delta] * taps[i].weight, for x in [0, n).
// Several outputs are computed at once, each in that same order.
void convolve_row(const double* src, const kernel_tap* taps, std::size_t tap_count, double* acc,
                  std::size_t n) noexcept;

// Output conversions of a convolved value.
std::int32_t round_to_int32(double v) noexcept;    // away from zero at .5; see source for limits
std::uint32_t round_to_uint32(double v) noexcept;  // v + 0.5 truncated; see source for limits

}  // namespace marlin::ext::volume_filter_parts
