#ifndef MARLIN_EXT_MESH_MESH_OCTAVE_H
#define MARLIN_EXT_MESH_MESH_OCTAVE_H

// The mesh cores' cell factory for the Octave faces: cells of Octave's own
// double rows.

#include <octave/oct.h>

#include <cstddef>
#include <deque>
#include <vector>

#include "binding/octave_face.h"
#include "mesh/mesh_cells.h"

namespace marlin::ext::octave_face {

class octave_cells final : public cell_factory {
 public:
  int create_cells(std::size_t rows, std::size_t cols) noexcept override {
    try {
      made_.emplace_back(dim_vector(static_cast<octave_idx_type>(rows),
                                    static_cast<octave_idx_type>(cols)));
      return static_cast<int>(made_.size() - 1);
    } catch (...) {
      return -1;
    }
  }

  // A one-element row waits in `pending_` until settle(): Octave keeps it as
  // a scalar made from its value, which the core writes only afterwards.
  double* create_row(int cells, std::size_t index, std::size_t n,
                     row_failure& failure) noexcept override {
    try {
      octave_value& slot = made_[static_cast<std::size_t>(cells)].xelem(
          static_cast<octave_idx_type>(index));
      failure = row_failure::none;
      if (n == 1) {
        pending_.push_back({&slot, 0.0});
        return &pending_.back().value;
      }
      NDArray row(dim_vector(1, static_cast<octave_idx_type>(n)), 0.0);
      double* data = n == 0 ? nullptr : row.fortran_vec();
      slot = row;  // shares the data just reached
      return data;
    } catch (...) {
      failure = row_failure::creation;
      return nullptr;
    }
  }

  // Places the one-element rows, once the core is done.
  void settle() {
    for (const pending_scalar& p : pending_) *p.slot = p.value;
    pending_.clear();
  }

  // The cell array the core knows as `cells`.
  octave_value value(int cells) const { return Cell(made_[static_cast<std::size_t>(cells)]); }

 private:
  struct pending_scalar {
    octave_value* slot;
    double value;
  };
  std::vector<Cell> made_;  // copies share their elements, so slots stay put
  std::deque<pending_scalar> pending_;
};

}  // namespace marlin::ext::octave_face

#endif
