#pragma once
// region_grow core: the set voxels of a logical 2-D or 3-D volume connected
// to a start voxel (or, for two flags, to the set voxels of its column,
// slice by slice). No host types: the caller supplies the working memory
// and creates the output.

#include <cstddef>
#include <cstdint>

#include "common/typed_array.h"
#include "common/work_allocator.h"
#include "volume/volume_grid.h"

namespace marlin::ext {

namespace region_grow_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* bad_arguments = "Invalid argument type or dimension.";
inline constexpr const char* bad_start = "Bad start position given.";
inline constexpr const char* bad_flag = "Invalid connectivity flag.";
inline constexpr const char* creating_output = "Error allocation memory for output argument.";
inline constexpr const char* allocating_fronts = "Error allocating temporary memory.";
inline constexpr const char* allocating_copy = "Error allocating temporary memory";
inline constexpr const char* creating_count = "Error allocating memory.";
}  // namespace region_grow_message

struct region_grow_result {
  const char* error = nullptr;  // one of region_grow_message, null on success
  typed_array filled;           // logical X x Y x Z, the filled voxels
  std::size_t count = 0;        // their number
};

// [filled, count] = region_grow(volume, start, K) on typed arrays.
//
// `volume`: logical, at least 8 elements, at most 3-D. `start`: 1-based
// x, y, z, each truncated; each must be finite and within [1, extent].
// `flag` K in [1, 7]: exactly 1, 2, 3 give 6, 18, 26 neighbours; any other
// value the 4 in-slice neighbours, 8 when K > 5; exactly 5 and 7 seed every
// set voxel of the start column (each slice filled from its own).
//
// Working memory from `memory`: the padded copy and two front lists, which
// grow when a level needs more room. The output comes from `arrays`.
region_grow_result grow_region(const typed_array& volume, const double start[3], double flag,
                               work_allocator& memory, array_factory& arrays);

namespace region_grow_parts {

// Copies a volume into its zeroed padded copy slice by slice, as a fill
// reaches them, so that a small region costs no copy of the whole volume.
// Keeps the padded slices [first, last] copied (pad slices are zeros).
class slice_loader {
 public:
  // Copies the padded slice holding padded index p and the slices on both
  // sides of it.
  slice_loader(const std::uint8_t* volume, const volume_grid::padded_grid& g,
               std::uint8_t* padded, std::size_t p) noexcept;
  // Every slice.
  void load_all() noexcept;
  // Keeps the slices on both sides of p's slice copied; p lies in one
  // that is.
  void reach(std::uint32_t p) noexcept {
    if (p < low_) extend_down();
    if (p >= high_) extend_up();
  }

 private:
  void copy_slice(std::size_t z) noexcept;
  void extend_down() noexcept;
  void extend_up() noexcept;
  const std::uint8_t* volume_;
  const volume_grid::padded_grid& g_;
  std::uint8_t* padded_;
  std::size_t first_ = 0, last_ = 0;  // copied padded slices
  std::size_t low_ = 0, high_ = 0;    // p outside [low_, high_) needs another slice
};

// Output marks written voxel by voxel during a fill, while the fill stays
// small; past `budget` voxels the fill gives up and `complete` is false
// (the caller then marks by scanning the padded copy).
struct fill_marks {
  std::uint8_t* out = nullptr;  // the volume's X x Y x Z bytes
  const volume_grid::padded_grid* grid = nullptr;
  std::size_t budget = 0;
  bool complete = true;
};

struct fill_result {
  bool ok = false;               // false: a front could not be obtained or grown
  std::size_t filled = 0;        // voxels marked 2, seeds included
  std::size_t lowest = 0, highest = 0;  // range of their padded indices
};

// Level-by-level fill of a padded byte volume (0 unset, 1 set, 2 filled)
// from seeds already marked 2: every neighbour at one of `offsets` that
// holds 1 is marked 2 and joins the next front. Fronts start with room
// for `front_capacity` entries and double when a level needs more. The
// offsets must keep every reachable voxel inside the volume (a zero
// border) and within one slice. With a `loader`, slices are copied as the
// fill reaches them; without, the copy must be complete.
fill_result fill_levels(std::uint8_t* padded, const std::uint32_t* seeds, std::size_t n_seeds,
                        const std::ptrdiff_t* offsets, std::size_t n_offsets,
                        std::size_t front_capacity, work_allocator& memory,
                        slice_loader* loader = nullptr, fill_marks* marks = nullptr) noexcept;

}  // namespace region_grow_parts

}  // namespace marlin::ext
