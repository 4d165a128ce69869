// Padded layout, neighbour directions and the padded copy.

#include "volume/volume_grid.h"

#include <cstring>
#include <limits>

namespace marlin::ext::volume_grid {

// Fills g as it checks, so a false return leaves it partly set and it must not be used. An axis of
// extent 1 gets no border: 5 x 4 x 1 becomes 7 x 6 x 1, 42 elements.
bool make_padded_grid(std::size_t x, std::size_t y, std::size_t z, padded_grid& g) noexcept {
  g.x = x;
  g.y = y;
  g.z = z;
  g.ox = x > 1 ? 1 : 0;
  g.oy = y > 1 ? 1 : 0;
  g.oz = z > 1 ? 1 : 0;
  constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
  // Bounding each extent to 32 bits first keeps the additions below from wrapping where size_t has
  // 64 bits.
  if (x == 0 || y == 0 || z == 0 || x > limit || y > limit || z > limit) return false;
  g.px = x + 2 * g.ox;
  g.py = y + 2 * g.oy;
  g.pz = z + 2 * g.oz;
  std::size_t n = 0;
  // The product of three such extents can still exceed 64 bits, so each multiplication is checked
  // before the total is compared.
  if (__builtin_mul_overflow(g.px, g.py, &n) || __builtin_mul_overflow(n, g.pz, &n)) return false;
  return n <= limit;
}

std::size_t used_directions(const padded_grid& g, int entries, bool in_slice_diagonals,
                            direction* out) noexcept {
  std::size_t n = 0;
  for (int i = 0; i < entries && i < 13; ++i) {
    const direction d = direction_table[i];
    if ((d.dx == 0 || g.x > 1) && (d.dy == 0 || g.y > 1) && (d.dz == 0 || g.z > 1)) out[n++] = d;
  }
  // These two repeat table entries the loop may already have written; with 13 entries `out` then
  // holds 15, its full size.
  if (in_slice_diagonals && g.x > 1 && g.y > 1) {
    out[n++] = direction_table[3];
    out[n++] = direction_table[4];
  }
  return n;
}

// The result is signed because a component can be -1: with px = 7, (1,-1,0) gives 1 - 7 = -6.
std::ptrdiff_t linear_offset(const padded_grid& g, direction d) noexcept {
  return d.dx + d.dy * static_cast<std::ptrdiff_t>(g.px) +
         d.dz * static_cast<std::ptrdiff_t>(g.slice());
}

// dst[i] = (src[i] != 0); returns the number of ones.
std::size_t copy_row(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) noexcept {
  std::size_t set = 0, i = 0;
#if defined(__GNUC__)
  typedef std::uint8_t bytes16 __attribute__((vector_size(16)));
  const bytes16 zero = {};
  // Lane sums stay below 256 for up to 255 blocks; flushed every 128.
  while (i + 16 <= n) {
    bytes16 sum = {};
    for (int b = 0; b < 128 && i + 16 <= n; ++b, i += 16) {
      bytes16 v;
      std::memcpy(&v, src + i, 16);
      // A vector comparison sets every bit of a matching lane; the mask turns that 255 into 1.
      const bytes16 one = reinterpret_cast<bytes16>(v != zero) & 1;
      std::memcpy(dst + i, &one, 16);
      sum += one;
    }
    for (int l = 0; l < 16; ++l) set += sum[l];
  }
#endif
  // Handles the last n % 16 bytes, or all of them without the vector path.
  for (; i < n; ++i) {
    dst[i] = src[i] != 0;
    set += dst[i];
  }
  return set;
}

void mark_equal(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst,
                std::size_t n) noexcept {
  std::size_t i = 0;
#if defined(__GNUC__)
  typedef std::uint8_t bytes16 __attribute__((vector_size(16)));
  const bytes16 want = bytes16{} + value;
  for (; i + 16 <= n; i += 16) {
    bytes16 v;
    std::memcpy(&v, src + i, 16);
    const bytes16 hit = reinterpret_cast<bytes16>(v == want) & 1;
    std::memcpy(dst + i, &hit, 16);
  }
#endif
  for (; i < n; ++i) dst[i] = src[i] == value;
}

std::size_t copy_into_padded(const std::uint8_t* volume, const padded_grid& g,
                             std::uint8_t* padded) noexcept {
  std::size_t set = 0;
  for (std::size_t k = 0; k < g.z; ++k) {
    for (std::size_t j = 0; j < g.y; ++j) {
      // index(0, j, k) steps over the border in front of the row. Border bytes are not written
      // here, so they keep what the caller put there.
      set += copy_row(volume + g.x * (j + g.y * k), padded + g.index(0, j, k), g.x);
    }
  }
  return set;
}

}  // namespace marlin::ext::volume_grid
