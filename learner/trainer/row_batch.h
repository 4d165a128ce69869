#ifndef MARLIN_TRAINER_ROW_BATCH_H
#define MARLIN_TRAINER_ROW_BATCH_H

#include <vector>

#include "kernels/dense_rows.h"
#include "kernels/kernel_cache.h"

namespace marlin {

// Up to `capacity` rows of kernel values asked for together, so that the
// kernel reads each example once for all of them. Row r holds the values
// of columns first(r) .. n - 1 once computed.
class row_batch {
 public:
  static constexpr int capacity = dense_batch;

  explicit row_batch(int n) : storage(static_cast<std::size_t>(capacity) * n), n(n) {
    for (int r = 0; r < capacity; ++r) outs[r] = storage.data() + static_cast<std::size_t>(r) * n;
  }
  void add(int example, int first) {
    examples[count] = example;
    firsts[count] = first;
    ++count;
  }
  bool full() const { return count == capacity; }
  int size() const { return count; }
  void clear() { count = 0; }
  void compute(kernel_cache& values, const example_set& set, int to) {
    if (count > 0) values.rows_values(set, examples, count, firsts, to, outs);
  }
  int example(int r) const { return examples[r]; }
  const double* values(int r) const { return outs[r]; }

 private:
  std::vector<double> storage;
  int n;
  int examples[capacity] = {};
  int firsts[capacity] = {};
  double* outs[capacity] = {};
  int count = 0;
};

}  // namespace marlin

#endif
