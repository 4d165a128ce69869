#ifndef MARLIN_TRAINER_KERNEL_BLOCK_H
#define MARLIN_TRAINER_KERNEL_BLOCK_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "examples/example_set.h"

class kernel;

// Kernel values K(x_i, x_j) = calc(example i, example j) kept by the final
// reactivation of shrunk variables, so that the statistics that follow need
// not evaluate them again. Each stored row remembers from which column on
// it holds values; the whole block remembers which example stood at every
// position, and serves nothing once the set has been reordered.
class kernel_block {
 public:
  // Starts an empty block for the current order of the n examples of set.
  void begin(const example_set& set, int n);
  void clear();
  // A row of n values for example i, to hold columns from .. to - 1 (see
  // set_valid); null when the byte limit is reached or the row exists.
  double* add_row(int i, std::int64_t byte_limit);
  void set_valid(int i, int from, int to);
  // Row of example i with its valid columns from .. to - 1, or null.
  const double* row(int i, int* from, int* to) const;
  double* row(int i, int* from, int* to) {
    return const_cast<double*>(static_cast<const kernel_block&>(*this).row(i, from, to));
  }
  // Whether the set still holds the same examples at the same positions.
  bool matches(const example_set& set, int n) const;

 private:
  std::vector<const svm_attribute*> identity;
  std::vector<int> lengths;
  std::vector<int> row_of;
  std::vector<int> valid_from;
  std::vector<int> valid_to;
  // Rows are written before they are read, so they start uninitialised.
  std::vector<std::unique_ptr<double[]>> values;
  std::int64_t bytes = 0;
};

// Columns that the row cache is about to cut off when shrinking drops the
// examples at positions from .. to - 1: for every cached row, its values in
// those columns, which reset_shrinked needs again later. Rows and columns
// are identified by the examples themselves (their attribute arrays), so a
// value is served only for the very pair it was computed for, wherever the
// two examples stand by then.
class shrunk_columns {
 public:
  void clear();
  // Saves the columns from .. to - 1 of every cached row of k, within a
  // limit of byte_limit bytes over all saves.
  void save(const kernel& k, const example_set& set, int from, int to, std::int64_t byte_limit);
  bool empty() const { return events.empty(); }
  // K(example i, example j) for every j in from .. to - 1 that a save holds
  // for the two examples as they stand in set: out[j] is written and
  // have[j] set to 1.
  void fill(const example_set& set, int i, int from, int to, double* out,
            std::vector<char>& have) const;

 private:
  struct event {
    int from = 0;
    int to = 0;
    std::vector<const svm_attribute*> column;
    std::unordered_map<const svm_attribute*, std::size_t> row_of;
    std::vector<double> values;  // row-major, (to - from) per row
  };
  std::vector<event> events;
  std::int64_t bytes = 0;
};

// Whether the kernel's cached rows hold exactly calc(example i, example j)
// and calc ignores everything but the attributes: the elementary kernels
// that keep the common row computation.
bool kernel_rows_are_calc(const kernel& k);
// The cached row of example i (get_examples_size() values), or null; unlike
// get_row it computes nothing and leaves the stamps as they are.
const double* peek_cached_row(const kernel& k, int i);

#endif
