#ifndef MARLIN_EXT_MESH_BINDING_H
#define MARLIN_EXT_MESH_BINDING_H

// What the mesh bindings share: the cores' cell factory and cell source over
// host cells, outputs remembered in creation order, and warnings to the host.

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "binding/call_arrays.h"
#include "binding/host_classes.h"
#include "binding/host_memory.h"
#include "mesh/mesh_cells.h"
#include "mex.h"

namespace marlin::ext::binding {

inline bool fits_extent(std::size_t n) {
  return n <= static_cast<std::size_t>(std::numeric_limits<mwSize>::max());
}

// Host cell arrays of double rows. The cell arrays are kept in `arrays`;
// each row belongs to its cell as soon as it is placed.
class host_cells final : public cell_factory {
 public:
  host_cells(call_arrays& arrays, held_host_error& held) : arrays_(arrays), held_(held) {}

  int create_cells(std::size_t rows, std::size_t cols) noexcept override {
    try {
      if (!fits_extent(rows) || !fits_extent(cols)) return -1;
      mxArray* c = mxCreateCellMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols));
      if (c == nullptr) return -1;
      arrays_.keep(c);
      made_.push_back(c);
      return static_cast<int>(made_.size() - 1);
    } catch (...) {
      held_.hold();
      return -1;
    }
  }

  double* create_row(int cells, std::size_t index, std::size_t n,
                     row_failure& failure) noexcept override {
    try {
      mxArray* row =
          fits_extent(n) ? mxCreateDoubleMatrix(1, static_cast<mwSize>(n), mxREAL) : nullptr;
      if (row == nullptr) {
        failure = row_failure::creation;
        return nullptr;
      }
      mxSetCell(made_[static_cast<std::size_t>(cells)], static_cast<mwIndex>(index), row);
      if (n == 0) {
        failure = row_failure::none;
        return nullptr;
      }
      double* data = mxGetPr(row);
      failure = data == nullptr ? row_failure::data : row_failure::none;
      return data;
    } catch (...) {
      held_.hold();
      failure = row_failure::creation;
      return nullptr;
    }
  }

  // The cell array the core knows as `cells`.
  mxArray* array(int cells) const {
    return cells < 0 ? nullptr : made_[static_cast<std::size_t>(cells)];
  }

 private:
  call_arrays& arrays_;
  held_host_error& held_;
  std::vector<mxArray*> made_;
};

// A host cell array given to a core.
class host_cell_source final : public cell_source {
 public:
  explicit host_cell_source(const mxArray* cells) : cells_(cells) {
    const mwSize* d = mxGetDimensions(cells);
    rows_ = static_cast<std::size_t>(d[0]);
    cols_ = static_cast<std::size_t>(d[1]);
    ndims_ = static_cast<std::size_t>(mxGetNumberOfDimensions(cells));
  }
  std::size_t rows() const noexcept override { return rows_; }
  std::size_t cols() const noexcept override { return cols_; }
  std::size_t ndims() const noexcept override { return ndims_; }
  std::size_t numel() const noexcept override { return mxGetNumberOfElements(cells_); }
  cell_element element(std::size_t index) const noexcept override {
    cell_element e;
    const mxArray* a = mxGetCell(cells_, static_cast<mwIndex>(index));
    if (a == nullptr) return e;
    e.set = true;
    e.cls = mxIsComplex(a) || mxIsSparse(a) ? class_id::unknown : to_core_class(mxGetClassID(a));
    e.ndims = static_cast<std::size_t>(mxGetNumberOfDimensions(a));
    const mwSize* d = mxGetDimensions(a);
    e.rows = static_cast<std::size_t>(d[0]);
    e.cols = static_cast<std::size_t>(d[1]);
    e.numel = mxGetNumberOfElements(a);
    if (e.numel > 0 && e.cls != class_id::unknown) e.data = mxGetData(a);
    return e;
  }

 private:
  const mxArray* cells_;
  std::size_t rows_ = 0, cols_ = 0, ndims_ = 0;
};

// host_outputs that remembers every array it created, in order, so that a
// binding finds its outputs even when their data is empty.
class recorded_outputs final : public array_factory {
 public:
  recorded_outputs(call_arrays& arrays, held_host_error& held) : inner_(arrays, held) {}
  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    typed_array v = inner_.create(cls, dims);
    if (v.cls != class_id::unknown) {
      try {
        made_.push_back(inner_.last());
      } catch (...) {
        return typed_array{};
      }
    }
    return v;
  }
  // The i-th created array, or null.
  mxArray* at(std::size_t i) const { return i < made_.size() ? made_[i] : nullptr; }

 private:
  host_outputs inner_;
  std::vector<mxArray*> made_;
};

// Warnings of a core, given through the host's warning function.
inline void warn_host(const std::string& message) { mexWarnMsgTxt(message.c_str()); }

}  // namespace marlin::ext::binding

#endif
