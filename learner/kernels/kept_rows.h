#ifndef MARLIN_KERNELS_KEPT_ROWS_H
#define MARLIN_KERNELS_KEPT_ROWS_H

#include <cstdint>
#include <memory>
#include <vector>

// Kernel values K(i, j) kept by the final reactivation of shrunk variables,
// so that the statistics that follow need not evaluate them again. Each row
// remembers which columns it holds; rows are for the positions the examples
// had at begin, so the owner drops them when examples are exchanged.
class kept_rows {
 public:
  // Starts without rows for n positions.
  void begin(int n);
  void clear();
  bool empty() const { return values.empty(); }
  int positions() const { return static_cast<int>(row_of.size()); }
  // A row of positions() values for example i, to hold columns from .. to - 1
  // (see set_valid); null when the byte limit is reached or the row exists.
  double* add_row(int i, std::int64_t byte_limit);
  void set_valid(int i, int from, int to);
  // Row of example i with its valid columns from .. to - 1, or null.
  const double* row(int i, int* from, int* to) const {
    if (i < 0 || i >= positions() || row_of[i] < 0) return nullptr;
    *from = valid_from[row_of[i]];
    *to = valid_to[row_of[i]];
    return values[row_of[i]].get();
  }
  double* row(int i, int* from, int* to) {
    return const_cast<double*>(static_cast<const kept_rows&>(*this).row(i, from, to));
  }

 private:
  std::vector<int> row_of;  // index into values, -1: no row
  std::vector<int> valid_from;
  std::vector<int> valid_to;
  // Rows are written before they are read, so they start uninitialised.
  std::vector<std::unique_ptr<double[]>> values;
  std::int64_t bytes = 0;
};

#endif
