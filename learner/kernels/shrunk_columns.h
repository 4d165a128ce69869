#ifndef MARLIN_KERNELS_SHRUNK_COLUMNS_H
#define MARLIN_KERNELS_SHRUNK_COLUMNS_H

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "examples/example_set.h"

class row_cache;

// Columns that the row slots are about to cut off when shrinking drops the
// examples at positions from .. to - 1: for every valid row, its values in
// those columns, which the reactivation needs again later. Rows and columns
// are identified by the examples themselves (their attribute arrays), so a
// value is served only for the very pair it was computed for, wherever the
// two examples stand by then.
class shrunk_columns {
 public:
  void clear();
  bool empty() const { return events.empty(); }
  // Saves the columns from .. to - 1 of every valid row, within a limit of
  // byte_limit bytes over all saves.
  void save(const row_cache& rows, const example_set& set, int from, int to,
            std::int64_t byte_limit);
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

#endif
