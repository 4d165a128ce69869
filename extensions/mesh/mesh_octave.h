#ifndef MARLIN_EXT_MESH_MESH_OCTAVE_H
#define MARLIN_EXT_MESH_MESH_OCTAVE_H

// The mesh cores' cell factory for the Octave faces: cells of Octave's own
// double rows.

#include <octave/oct.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "binding/octave_face.h"
#include "mesh/mesh_cells.h"

namespace marlin::ext::octave_face {

class octave_cells final : public cell_factory {
 public:
  int create_cells(std::size_t rows, std::size_t cols) noexcept override {
    try {
      made_.emplace_back(
          dim_vector(static_cast<octave_idx_type>(rows), static_cast<octave_idx_type>(cols)));
      return static_cast<int>(made_.size() - 1);
    } catch (...) {
      return -1;
    }
  }

  // Rows are staged in blocks of plain memory and become Octave's arrays
  // in settle(), once the core is done: Octave keeps a one-element row as a
  // scalar made from its value, which the core writes only afterwards, and
  // one pass over finished rows is cheaper than interleaving.
  double* create_row(int cells, std::size_t index, std::size_t n,
                     row_failure& failure) noexcept override {
    try {
      octave_value& slot =
          made_[static_cast<std::size_t>(cells)].xelem(static_cast<octave_idx_type>(index));
      double* data = n == 0 ? nullptr : stage(n);
      staged_.push_back({&slot, data, n});
      failure = row_failure::none;
      return data;
    } catch (...) {
      failure = row_failure::creation;
      return nullptr;
    }
  }

  // Places the staged rows. (Making them on several threads was measured:
  // no faster, as the allocator serialises them.) A one-element row holding
  // a small count shares one value per count, as Octave's values are copied
  // on write: the neighbour counts then cost no allocation each.
  void settle() {
    octave_value counts[shared_counts];
    for (const staged_row& r : staged_) {
      if (r.size == 1) {
        const double v = r.data[0];
        const bool shared = v >= 0 && v < shared_counts && v == std::floor(v) && !std::signbit(v);
        if (!shared) {
          *r.slot = v;
          continue;
        }
        octave_value& count = counts[static_cast<std::size_t>(v)];
        if (count.is_undefined()) count = v;
        *r.slot = count;
        continue;
      }
      NDArray row(dim_vector(1, static_cast<octave_idx_type>(r.size)));
      std::copy_n(r.data, r.size, row.fortran_vec());
      *r.slot = row;
    }
    staged_.clear();
    blocks_.clear();
  }

  // The cell array the core knows as `cells`.
  octave_value value(int cells) const { return Cell(made_[static_cast<std::size_t>(cells)]); }

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 16;
  // Counts 0 to 32 cover every ring (at most 31 neighbours).
  static constexpr std::size_t shared_counts = 33;

  // n zeroed doubles that stay put until settle().
  double* stage(std::size_t n) {
    if (blocks_.empty() || used_ + n > blocks_.back().size) {
      const std::size_t size = n > block_size ? n : block_size;
      blocks_.push_back({std::make_unique<double[]>(size), size});
      used_ = 0;
    }
    double* data = blocks_.back().data.get() + used_;
    used_ += n;
    return data;
  }

  struct staged_row {
    octave_value* slot;
    const double* data;
    std::size_t size;
  };
  struct block {
    std::unique_ptr<double[]> data;
    std::size_t size;
  };
  std::vector<Cell> made_;  // copies share their elements, so slots stay put
  std::vector<staged_row> staged_;
  std::vector<block> blocks_;
  std::size_t used_ = 0;
};

}  // namespace marlin::ext::octave_face

#endif
