#pragma once
// What blob_label and region_grow share: the padded byte layout (one zero
// layer on both sides of every axis of extent 2 or more), the table of
// neighbour directions, and the copy of a logical volume into the layout.

#include <cstddef>
#include <cstdint>

namespace marlin::ext::volume_grid {

// A volume of extents x, y, z inside its padded layout. Padded indices are
// 32-bit in the working lists, so the layout never holds more than 2^32 - 1
// elements.
struct padded_grid {
  std::size_t x = 1, y = 1, z = 1;     // volume extents
  std::size_t px = 1, py = 1, pz = 1;  // padded extents
  std::size_t ox = 0, oy = 0, oz = 0;  // 1 on padded axes, 0 on axes of extent 1

  std::size_t slice() const noexcept { return px * py; }
  std::size_t total() const noexcept { return px * py * pz; }
  std::size_t voxels() const noexcept { return x * y * z; }
  // Padded index of volume voxel (i, j, k).
  std::size_t index(std::size_t i, std::size_t j, std::size_t k) const noexcept {
    return (i + ox) + px * ((j + oy) + py * (k + oz));
  }
};

// False when the padded layout would not fit 32-bit indices.
bool make_padded_grid(std::size_t x, std::size_t y, std::size_t z, padded_grid& g) noexcept;

struct direction {
  int dx, dy, dz;
};

// (1,0,0), (0,1,0), (0,0,1), the in-slice and the two kinds of off-slice
// diagonals, in the order both functions number them.
inline constexpr direction direction_table[13] = {
    {1, 0, 0},  {0, 1, 0},  {0, 0, 1}, {1, 1, 0},  {1, -1, 0}, {1, 0, 1},  {1, 0, -1},
    {0, 1, 1},  {0, 1, -1}, {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1},
};
inline constexpr std::size_t max_directions = 15;

// The first `entries` directions of the table that stay inside the layout
// (each nonzero component on an axis of extent 2 or more), followed, when
// `in_slice_diagonals` is set and x > 1 and y > 1, by (1,1,0) and (1,-1,0).
// Returns their number; `out` has room for max_directions.
std::size_t used_directions(const padded_grid& g, int entries, bool in_slice_diagonals,
                            direction* out) noexcept;

std::ptrdiff_t linear_offset(const padded_grid& g, direction d) noexcept;

// dst[i] = (src[i] != 0) for i < n; returns the number of ones.
std::size_t copy_row(const std::uint8_t* src, std::uint8_t* dst, std::size_t n) noexcept;

// dst[i] = (src[i] == value) for i < n.
void mark_equal(const std::uint8_t* src, std::uint8_t value, std::uint8_t* dst,
                std::size_t n) noexcept;

// Writes (v != 0) of every voxel into its place in the zeroed layout and
// returns the number of set voxels.
std::size_t copy_into_padded(const std::uint8_t* volume, const padded_grid& g,
                             std::uint8_t* padded) noexcept;

}  // namespace marlin::ext::volume_grid
