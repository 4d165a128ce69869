#ifndef MARLIN_KERNELS_VALUE_TABLE_H
#define MARLIN_KERNELS_VALUE_TABLE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "examples/example_set.h"
#include "kernels/kernel_holder.h"

namespace marlin {

class bound_examples;
class thread_pool;

// Every value K(x_a, x_b) of one kernel on the examples of one set, each
// the very double the kernel's rows give, computed once so that the many
// trainings on those examples (the folds and Cs of a grid column) read
// them instead of computing them again. Examples are known by their
// contents (every index and value bit): a fold's copy of an example finds
// its place in the table; any other vector finds none.
class value_table {
 public:
  // Bytes the table of a set of n examples takes.
  static std::int64_t bytes_for(std::int64_t n) { return n * n * 8; }

  // The table of `formula` on the examples of `set`, its rows not yet
  // filled; `set` must stay as it is until they are.
  value_table(const kernel& formula, example_set& set);

  // Fills the rows, side by side on the pool when there is one.
  void fill(thread_pool* pool);
  // Takes part in filling the rows: computes blocks of rows that no one has
  // taken, then waits until every row is filled. Any number of threads may
  // call it at once; every row is the same double whoever computes it.
  void fill_together();

  int size() const { return n; }
  // The place of the example with x's contents, -1 when there is none.
  int place_of(const svm_example& x) const;
  // Whether example `place` of the set has x's contents.
  bool same_contents(int place, const svm_example& x) const;
  // K(example a, example b) of the set for every b.
  const double* row(int a) const { return values.get() + static_cast<std::size_t>(a) * n; }

 private:
  static std::uint64_t contents_hash(const svm_example& x);

  // Computes the rows of `block` with a kernel and a binding of its own.
  void fill_block(int block, kernel& own, bound_examples& on);

  int n = 0;
  std::unique_ptr<double[]> values;  // n x n, row by row
  kernel_holder formula;
  example_set* examples;
  int blocks = 0;
  std::atomic<int> next_block{0};
  int filled_blocks = 0;
  std::mutex filling;
  std::condition_variable all_filled;
  std::vector<std::vector<svm_attribute>> contents;
  std::unordered_map<std::uint64_t, std::vector<int>> places;  // by contents_hash
};

}  // namespace marlin

#endif
