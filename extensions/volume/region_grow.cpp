// region_grow: argument checks of the core, seeds, the level-by-level fill
// in the padded copy, and the output marks.

#include "volume/region_grow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "volume/volume_grid.h"

namespace marlin::ext {

namespace msg = region_grow_message;
using volume_grid::padded_grid;

namespace region_grow_parts {

namespace {

// A list of padded indices from the work allocator that can grow.
class front_list {
 public:
  explicit front_list(work_allocator& memory) noexcept : memory_(memory) {}
  ~front_list() { memory_.free(data_); }
  front_list(const front_list&) = delete;
  front_list& operator=(const front_list&) = delete;

  // Room for at least n entries, keeping the present ones.
  bool reserve(std::size_t n) noexcept {
    if (n <= capacity_ && data_ != nullptr) return true;
    const std::size_t c = std::max(n, 2 * capacity_);
    auto* grown = static_cast<std::uint32_t*>(memory_.allocate_zeroed(c, sizeof(std::uint32_t)));
    if (grown == nullptr) return false;
    if (size_ != 0) std::memcpy(grown, data_, size_ * sizeof(std::uint32_t));
    memory_.free(data_);
    data_ = grown;
    capacity_ = c;
    return true;
  }
  void swap(front_list& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  std::uint32_t* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;

 private:
  work_allocator& memory_;
};

}  // namespace

slice_loader::slice_loader(const std::uint8_t* volume, const volume_grid::padded_grid& g,
                           std::uint8_t* padded, std::size_t p) noexcept
    : volume_(volume), g_(g), padded_(padded) {
  first_ = last_ = p / g.slice();
  copy_slice(first_);
  low_ = high_ = first_ * g.slice();
  high_ += g.slice();
  extend_down();
  extend_up();
}

void slice_loader::copy_slice(std::size_t z) noexcept {
  if (z < g_.oz || z >= g_.oz + g_.z) return;  // a pad slice: zeros
  const std::size_t k = z - g_.oz;
  for (std::size_t j = 0; j < g_.y; ++j) {
    volume_grid::copy_row(volume_ + g_.x * (j + g_.y * k), padded_ + g_.index(0, j, k), g_.x);
  }
}

// Once the slice below `first_` is copied, a voxel of `first_` has all its
// neighbours; a voxel below that needs the next slice down.
void slice_loader::extend_down() noexcept {
  if (first_ == 0) {
    low_ = 0;
    return;
  }
  copy_slice(--first_);
  low_ = (first_ + 1) * g_.slice();
}

void slice_loader::extend_up() noexcept {
  if (last_ + 1 >= g_.pz) {
    high_ = g_.total();
    return;
  }
  copy_slice(++last_);
  high_ = last_ * g_.slice();
}

void slice_loader::load_all() noexcept {
  while (first_ > 0) extend_down();
  while (last_ + 1 < g_.pz) extend_up();
  low_ = 0;
  high_ = g_.total();
}

namespace {

// Marks padded voxel p in the output, or gives up once the fill (`filled`
// voxels so far) is past the budget.
void mark_one(fill_marks& m, std::uint32_t p, std::size_t filled) noexcept {
  if (filled > m.budget) {
    m.complete = false;
    return;
  }
  const volume_grid::padded_grid& g = *m.grid;
  const std::size_t slice = g.slice(), z = p / slice, rest = p % slice;
  const std::size_t y = rest / g.px, x = rest % g.px;
  m.out[(x - g.ox) + g.x * ((y - g.oy) + g.y * (z - g.oz))] = 1;
}

}  // namespace

fill_result fill_levels(std::uint8_t* padded, const std::uint32_t* seeds, std::size_t n_seeds,
                        const std::ptrdiff_t* offsets, std::size_t n_offsets,
                        std::size_t front_capacity, work_allocator& memory,
                        slice_loader* loader, fill_marks* marks) noexcept {
  fill_result r;
  front_list cur(memory), next(memory);
  const std::size_t room = std::max<std::size_t>(front_capacity, 1);
  if (!cur.reserve(std::max(room, n_seeds)) || !next.reserve(room)) return r;
  std::copy(seeds, seeds + n_seeds, cur.data_);
  cur.size_ = n_seeds;
  r.filled = n_seeds;
  std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max(), highest = 0;
  while (cur.size_ != 0) {
    next.size_ = 0;
    for (std::size_t f = 0; f < cur.size_; ++f) {
      if (next.size_ + n_offsets > next.capacity_ && !next.reserve(next.size_ + n_offsets))
        return r;
      const std::uint32_t p = cur.data_[f];
      lowest = std::min(lowest, p);
      highest = std::max(highest, p);
      if (loader != nullptr) loader->reach(p);
      if (marks != nullptr && marks->complete) mark_one(*marks, p, r.filled);
      std::uint32_t* out = next.data_;
      std::size_t n = next.size_;
      // Each voxel joins once, so in a large fill this is rarely taken.
      for (std::size_t k = n_offsets; k-- > 0;) {
        const auto q = static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(p) + offsets[k]);
        if (padded[q] == 1) {
          padded[q] = 2;
          out[n++] = q;
        }
      }
      next.size_ = n;
    }
    r.filled += next.size_;
    cur.swap(next);
  }
  r.ok = true;
  r.lowest = r.filled != 0 ? lowest : 0;
  r.highest = highest;
  return r;
}

}  // namespace region_grow_parts

namespace {

bool usable(const typed_array& a) noexcept {
  return a.cls != class_id::unknown && (a.data != nullptr || a.numel() == 0);
}

// Start voxel (0-based) from the 1-based position, or false when a
// component is not finite or outside [1, extent].
bool start_voxel(const typed_array& v, const double start[3], std::size_t voxel[3]) noexcept {
  for (int a = 0; a < 3; ++a) {
    const double s = start[a];
    if (!std::isfinite(s) || s < 1 || s > static_cast<double>(v.extent(static_cast<std::size_t>(a))))
      return false;
    voxel[a] = static_cast<std::size_t>(s) - 1;  // toward zero
  }
  return true;
}

// Entries of +o, -o for every used direction.
std::size_t fill_offsets(const padded_grid& g, double flag, std::ptrdiff_t* offsets) noexcept {
  const int entries = flag == 1 ? 3 : flag == 2 ? 9 : flag == 3 ? 13 : 2;
  volume_grid::direction used[volume_grid::max_directions];
  const std::size_t n = volume_grid::used_directions(g, entries, flag > 5, used);
  for (std::size_t i = 0; i < n; ++i) {
    offsets[2 * i] = volume_grid::linear_offset(g, used[i]);
    offsets[2 * i + 1] = -offsets[2 * i];
  }
  return 2 * n;
}

// Room for 9 x the product of the two largest extents, and never more than
// there are voxels.
std::size_t first_front_capacity(const padded_grid& g) noexcept {
  std::size_t e[3] = {g.x, g.y, g.z};
  std::sort(e, e + 3);
  std::size_t plane = 0, room = 0;
  if (__builtin_mul_overflow(e[1], e[2], &plane) || __builtin_mul_overflow(plane, 9, &room))
    return g.voxels();
  return std::min(room, g.voxels());
}

// Output marks from the padded copy, over the slices the fill reached.
void mark_filled(const std::uint8_t* padded, const padded_grid& g, std::size_t lowest,
                 std::size_t highest, std::uint8_t* out) noexcept {
  const std::size_t s = g.slice();
  const std::size_t first = lowest / s - g.oz, last = highest / s - g.oz;
  for (std::size_t k = first; k <= last; ++k) {
    for (std::size_t j = 0; j < g.y; ++j) {
      volume_grid::mark_equal(padded + g.index(0, j, k), 2, out + g.x * (j + g.y * k), g.x);
    }
  }
}

}  // namespace

region_grow_result grow_region(const typed_array& volume, const double start[3], double flag,
                               work_allocator& memory, array_factory& arrays) {
  region_grow_result res;
  std::size_t s[3] = {0, 0, 0};
  padded_grid g;
  if (volume.cls != class_id::logical || volume.ndims() > 3 || volume.data == nullptr ||
      volume.numel() < 8) {
    res.error = msg::bad_arguments;
  } else if (!start_voxel(volume, start, s)) {
    res.error = msg::bad_start;
  } else if (!std::isfinite(flag) || flag < 1 || flag > 7) {
    res.error = msg::bad_flag;
  } else if (!volume_grid::make_padded_grid(volume.extent(0), volume.extent(1), volume.extent(2),
                                            g)) {
    res.error = msg::allocating_copy;
  }
  if (res.error) return res;

  res.filled = arrays.create(class_id::logical, {g.x, g.y, g.z});
  if (!usable(res.filled)) {
    res.error = msg::creating_output;
    return res;
  }
  const auto* v = volume.as<const std::uint8_t>();
  if (v[s[0] + g.x * (s[1] + g.y * s[2])] == 0) return res;

  work_buffer<std::uint8_t> padded(memory, g.total());
  if (!padded) {
    res.error = msg::allocating_copy;
    return res;
  }
  const bool column = flag == 5 || flag == 7;
  region_grow_parts::slice_loader loader(v, g, padded.get(), g.index(s[0], s[1], s[2]));
  if (column) loader.load_all();
  work_buffer<std::uint32_t> seeds(memory, column ? g.z : 1);
  if (!seeds) {
    res.error = msg::allocating_fronts;
    return res;
  }
  std::size_t n_seeds = 0;
  for (std::size_t k = column ? g.z : s[2] + 1; k-- > (column ? 0 : s[2]);) {
    const std::size_t p = g.index(s[0], s[1], k);
    if (padded[p] != 1) continue;
    padded[p] = 2;
    seeds[n_seeds++] = static_cast<std::uint32_t>(p);
  }
  std::ptrdiff_t offsets[2 * volume_grid::max_directions];
  const std::size_t n_offsets = fill_offsets(g, flag, offsets);
  // A small fill marks its voxels one by one; a large one by a scan of the
  // slices it reached.
  region_grow_parts::fill_marks marks{res.filled.as<std::uint8_t>(), &g, g.voxels() / 64, true};
  const region_grow_parts::fill_result f = region_grow_parts::fill_levels(
      padded.get(), seeds.get(), n_seeds, offsets, n_offsets, first_front_capacity(g), memory,
      &loader, &marks);
  if (!f.ok) {
    res.error = msg::allocating_fronts;
    return res;
  }
  if (!marks.complete) mark_filled(padded.get(), g, f.lowest, f.highest, res.filled.as<std::uint8_t>());
  res.count = f.filled;
  return res;
}

}  // namespace marlin::ext
