#pragma once
// What the mesh cores share: cell arrays of double rows that the caller
// creates for them (in a binding, host cells), read-only views of cell
// arrays they are given, a sink for warnings, and message formatting.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/typed_array.h"

namespace marlin::ext {

// Receives each warning as soon as it is given; the core goes on.
using warning_sink = std::function<void(const std::string&)>;

// A message with its %d fields filled in.
template <class... Numbers>
std::string format_message(const char* pattern, Numbers... numbers) {
  char text[160];
  std::snprintf(text, sizeof text, pattern, static_cast<int>(numbers)...);
  return text;
}

// Cell arrays whose elements are double rows, created by the caller.
class cell_factory {
 public:
  enum class row_failure { none, creation, data };
  virtual ~cell_factory() = default;
  // A rows x cols cell array with empty elements: its number, or -1 when it
  // cannot be created.
  virtual int create_cells(std::size_t rows, std::size_t cols) noexcept = 0;
  // A zero 1 x n double row placed as element `index` (column-major) of cell
  // array `cells`. Returns its data, or sets `failure`; the data of an empty
  // row is neither reached nor returned.
  virtual double* create_row(int cells, std::size_t index, std::size_t n,
                             row_failure& failure) noexcept = 0;
};

// One element of a cell array as a core sees it.
struct cell_element {
  bool set = false;  // false for an empty element
  class_id cls = class_id::unknown;
  std::size_t ndims = 0;
  std::size_t rows = 0, cols = 0;  // the first two extents
  std::size_t numel = 0;
  const void* data = nullptr;  // null when numel is 0
};

// A cell array given to a core, read element by element.
class cell_source {
 public:
  virtual ~cell_source() = default;
  virtual std::size_t rows() const noexcept = 0;
  virtual std::size_t cols() const noexcept = 0;
  virtual std::size_t ndims() const noexcept = 0;
  virtual std::size_t numel() const noexcept = 0;
  // Element `index`, column-major.
  virtual cell_element element(std::size_t index) const noexcept = 0;
};

// Cells held in plain memory, for running the cores without a host.
class plain_cells final : public cell_factory {
 public:
  struct array {
    std::size_t rows = 0, cols = 0;
    std::vector<bool> set;
    std::vector<std::vector<double>> items;
  };
  int create_cells(std::size_t rows, std::size_t cols) noexcept override {
    try {
      array a;
      a.rows = rows;
      a.cols = cols;
      a.set.assign(rows * cols, false);
      a.items.resize(rows * cols);
      arrays_.push_back(std::move(a));
      return static_cast<int>(arrays_.size() - 1);
    } catch (...) {
      return -1;
    }
  }
  double* create_row(int cells, std::size_t index, std::size_t n,
                     row_failure& failure) noexcept override {
    try {
      array& a = arrays_[static_cast<std::size_t>(cells)];
      a.items[index].assign(n, 0.0);
      a.set[index] = true;
      failure = row_failure::none;
      return a.items[index].data();
    } catch (...) {
      failure = row_failure::creation;
      return nullptr;
    }
  }
  const array& at(int cells) const { return arrays_.at(static_cast<std::size_t>(cells)); }
  std::size_t size() const noexcept { return arrays_.size(); }

 private:
  std::vector<array> arrays_;
};

// A cell array of double rows (or any arrays given as views) in plain memory.
class plain_cell_source final : public cell_source {
 public:
  plain_cell_source(std::size_t rows, std::size_t cols)
      : rows_(rows), cols_(cols), elements_(rows * cols) {}
  void set_row(std::size_t index, const std::vector<double>& values) {
    storage_.push_back(values);
    set(index, class_id::float64, 1, values.size(), storage_.back().data());
  }
  // Any element by class and extents; `data` must outlive the source.
  void set(std::size_t index, class_id cls, std::size_t r, std::size_t c, const void* data,
           std::size_t ndims = 2) {
    cell_element& e = elements_[index];
    e.set = true;
    e.cls = cls;
    e.ndims = ndims;
    e.rows = r;
    e.cols = c;
    e.numel = r * c;
    e.data = e.numel == 0 ? nullptr : data;
  }
  std::size_t rows() const noexcept override { return rows_; }
  std::size_t cols() const noexcept override { return cols_; }
  std::size_t ndims() const noexcept override { return 2; }
  std::size_t numel() const noexcept override { return elements_.size(); }
  cell_element element(std::size_t index) const noexcept override { return elements_[index]; }

 private:
  std::size_t rows_, cols_;
  std::vector<cell_element> elements_;
  std::vector<std::vector<double>> storage_;
};

}  // namespace marlin::ext
