#ifndef MARLIN_EXT_MESH_MESH_OCTAVE_H
#define MARLIN_EXT_MESH_MESH_OCTAVE_H

// The mesh cores' cell factory for the Octave faces: cells of Octave's own
// double rows.

#include <octave/oct.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "binding/octave_face.h"
#include "mesh/mesh_cells.h"

namespace marlin::ext::octave_face {

// 1 x n double rows cut from shared zeroed blocks, as Octave itself shares
// its data for a contiguous index: a row then costs Octave one value and
// its dimensions, not also a data block of its own and that block's header,
// and freeing it costs as little. Octave copies a row before it changes it.
class row_blocks {
 public:
  // The data of the next 1 x n row (n >= 2); row() is then its value.
  double* next(std::size_t n) {
    if (!cut_ || used_ + n > size_) start(n);
    double* data = cut_->aim(used_, n);
    used_ += n;
    return data;
  }
  octave_value row() const { return octave_value(static_cast<const NDArray&>(*cut_)); }

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 16;

  // A view of a block that aim() moves along it in place, with no
  // allocation of its own: each row is then Octave's copy of the view.
  class block_row final : public NDArray {
   public:
    explicit block_row(const NDArray& block) : NDArray(block) {}
    double* aim(std::size_t offset, std::size_t n) {
      m_slice_data = m_rep->m_data + offset;
      m_slice_len = static_cast<octave_idx_type>(n);
      m_dimensions(1) = m_slice_len;
      return m_slice_data;
    }
  };

  void start(std::size_t n) {
    size_ = n > block_size ? n : block_size;
    cut_ = std::make_unique<block_row>(
        NDArray(dim_vector(1, static_cast<octave_idx_type>(size_)), 0.0));
    used_ = 0;
  }

  std::unique_ptr<block_row> cut_;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

class octave_cells final : public cell_factory {
 public:
  int create_cells(std::size_t rows, std::size_t cols) noexcept override {
    try {
      // Not a Cell: it would also fill every element with an empty matrix,
      // two reference counts more per element before the core's rows.
      made_.emplace_back(
          dim_vector(static_cast<octave_idx_type>(rows), static_cast<octave_idx_type>(cols)));
      return static_cast<int>(made_.size() - 1);
    } catch (...) {
      return -1;
    }
  }

  // Rows of two or more values are placed at once, their data written in
  // place. One-element rows wait in plain memory until settle(): Octave
  // keeps such a row as a scalar made from its value, which the core
  // writes only afterwards.
  double* create_row(int cells, std::size_t index, std::size_t n,
                     row_failure& failure) noexcept override {
    try {
      octave_value& slot =
          made_[static_cast<std::size_t>(cells)].xelem(static_cast<octave_idx_type>(index));
      double* data = nullptr;
      if (n == 0) {
        if (empty_.is_undefined()) empty_ = NDArray(dim_vector(1, 0));
        slot = empty_;
      } else if (n == 1) {
        data = stage();
        singles_.push_back({&slot, data});
      } else {
        data = rows_.next(n);
        slot = rows_.row();
      }
      failure = row_failure::none;
      return data;
    } catch (...) {
      failure = row_failure::creation;
      return nullptr;
    }
  }

  // Places the one-element rows. One holding a small count shares one
  // value per count, as Octave's values are copied on write: the neighbour
  // counts then cost no allocation each. (Making rows on several threads
  // was measured: no faster, as the allocator serialises them.)
  void settle() {
    octave_value counts[shared_counts];
    for (const single& r : singles_) {
      const double v = *r.data;
      const bool shared = v >= 0 && v < shared_counts && v == std::floor(v) && !std::signbit(v);
      if (!shared) {
        *r.slot = v;
        continue;
      }
      octave_value& count = counts[static_cast<std::size_t>(v)];
      if (count.is_undefined()) count = v;
      *r.slot = count;
    }
    singles_.clear();
    blocks_.clear();
  }

  // The cell array the core knows as `cells`.
  octave_value value(int cells) const { return Cell(made_[static_cast<std::size_t>(cells)]); }

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 16;
  // Counts 0 to 32 cover every ring (at most 31 neighbours).
  static constexpr std::size_t shared_counts = 33;

  // One zeroed double that stays put until settle().
  double* stage() {
    if (blocks_.empty() || used_ == block_size) {
      blocks_.push_back(std::make_unique<double[]>(block_size));
      used_ = 0;
    }
    return blocks_.back().get() + used_++;
  }

  struct single {
    octave_value* slot;
    const double* data;
  };
  std::vector<Array<octave_value>> made_;  // copies share their elements, so slots stay put
  row_blocks rows_;
  octave_value empty_;
  std::vector<single> singles_;
  std::vector<std::unique_ptr<double[]>> blocks_;
  std::size_t used_ = 0;
};

}  // namespace marlin::ext::octave_face

#endif
