#ifndef MARLIN_KERNELS_KERNEL_CACHE_H
#define MARLIN_KERNELS_KERNEL_CACHE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "examples/example_set.h"
#include "kernels/row_cache.h"

namespace marlin {

class bound_examples;
class kernel;
class kernel_memo;
class thread_pool;

// The one store of kernel values: every value the trainer uses comes from
// here. A kernel_cache belongs to one bound_kernel and serves the set that
// bound kernel is bound to, computing with its kernel. It holds
//   - the row slots (row_cache): rows of the active examples, kept at full
//     length, so that shrinking loses no column and the
//     reactivation and the statistics find the rows again;
//   - the values kept across the bindings of one run (kernel_memo, from the
//     second binding on): the folds of a cross-validation and the steps of
//     a search for C train on the same examples again and again.
// Values stand in for one another only for kernels with symmetric values
// (kernel::has_symmetric_values): each source then holds the very double
// calc gives, so where a value comes from never changes a result. Other
// kernels get their rows from compute_row and their values from calc.
//
// Threads: with a pool (set_pool), rows and lists of values long enough to
// gain are computed in blocks side by side, each block by one call of the
// kernel's calc_rows or calc_many on its part of the columns. Every value
// is the same pure function of its pair in any block, so the results do
// not depend on the number of threads.
//
// Budget: the byte budget the kernel was bound with. Where a run trains
// more than once on a set whose values do not come from dense panels the
// memo takes half of it and the row slots the rest; otherwise the row slots
// take what the dense panels, where the kernel reads them, leave.
class kernel_cache {
 public:
  // Values of `formula` on the examples `on`.
  kernel_cache(const kernel& formula, bound_examples& on);
  kernel_cache(const kernel_cache&) = delete;
  kernel_cache& operator=(const kernel_cache&) = delete;
  ~kernel_cache();

  // Binds to set with a budget of kernel_cache_mb megabytes (raised to one
  // row at least): rows and kept values start over, the memo keeps what it
  // knows of the same examples under the same key.
  void bind(const example_set* set, int kernel_cache_mb);
  // The run will bind again to sets that share examples with this one (the
  // pairs of a multi-class machine): the memo starts with the next binding
  // instead of the second.
  void expect_rebinding() { rebinding_expected = true; }
  // Drops every row and every kept row and column; the memo stays.
  void clear();

  // Row i of the active examples, from the slots or computed into them;
  // valid until the next call that changes the slots.
  const double* get_row(int i);
  // Readies the rows of examples is[0 .. count - 1] in the slots, those
  // missing computed together, so that get_row finds them.
  void prepare_rows(const int* is, int count);
  // Rows are that long from now on (the active examples).
  void set_examples_size(int n);
  // The bound set has just exchanged examples i and j.
  void swap(int i, int j);
  // The bound set has just made these exchanges, in this order.
  void swap_all(const std::vector<std::pair<int, int>>& pairs);
  bool is_cached(int i) const { return rows.is_cached(i); }
  bool check_cache() { return rows.check_cache(); }
  // Whether get_row gives the values that value gives (see above).
  bool rows_match_values() const;
  const row_cache& slots() const { return rows; }

  // K(example i, example j) of the bound set.
  double value(int i, int j);
  // out[j] = K(example i, example j) of set for j in from .. to - 1. A row
  // of i in the slots is filled up to `to` on the way.
  void row_values(const example_set& set, int i, int from, int to, double* out);
  // row_values for several rows: outs[r][j] = K(example is[r], example j)
  // for j in from[r] .. to - 1, r < count.
  void rows_values(const example_set& set, const int* is, int count, const int* from, int to,
                   double* const* outs);
  // out[j] = K(x, example j) of set for every j of js: x is any vector,
  // known to the memo by its contents.
  void values_against(const example_set& set, const svm_example& x, const std::vector<int>& js,
                      double* out);

  // Shrinking: the active examples from .. to - 1 leave the problem; the
  // rows keep their columns.
  void deactivate(int from, int to);
  // Reactivation: every example of the bound set is active again (alphas,
  // by position, are not needed: the rows were never cut).
  void begin_reactivation(const double* alphas);
  void end_reactivation();
  // Nothing is kept per training beyond the rows; kept for the trainer.
  void forget_kept();

  // The run's threads (none: one thread); kept across bindings.
  void set_pool(thread_pool* p) { threads = p; }
  thread_pool* pool() const { return threads; }

 private:
  // Tests reach the slots through this to stage faults.
  friend struct row_cache_probe;

  struct byte_budget {
    std::int64_t total = 0;
    std::int64_t memo() const { return total / 2; }
  };

  // Whether values may stand in for one another for set.
  bool reuses_values_for(const example_set& set) const;
  // Bytes of the dense panels of a bound set of n examples.
  std::int64_t panel_bytes(int n) const;
  // The memo when its values are those of the kernel as it is now.
  kernel_memo* usable_memo() const;
  // Whether the memo keeps every value computed for the bound set.
  bool memo_keeps_all() const;
  // Fills the claimed slot of row i.
  void fill_row(int i, double* row);
  // Whether any store may hold a value of row i.
  bool anything_to_reuse(int i) const;
  // row_values for kernels whose values stand in for one another.
  void reuse_row_values(int i, int from, int to, double* out);

  const kernel& formula;
  bound_examples& on;
  const example_set* bound = nullptr;
  byte_budget budget;
  row_cache rows;
  std::unique_ptr<kernel_memo> memo;
  // Bindings so far; the memo starts with the second.
  int bindings = 0;
  bool rebinding_expected = false;
  // Computes the pending rows together (see rows_values).
  void compute_pending(const example_set& set, int to);
  // out[js[m]] = calc(x, example js[m] of set) for m < count, in blocks
  // side by side when the pool has threads and the list is long enough.
  void many_values(const svm_example& x, const example_set& set, const int* js, int count,
                   double* out);
  // Blocks for `values` values over `columns` columns: 1 when threads
  // would not gain.
  int blocks_for(long long values, int columns) const;

  thread_pool* threads = nullptr;

  // Scratch of the row look-ups.
  std::vector<char> have;
  std::vector<int> missing;
  // Rows waiting to be computed together: example, first column, buffer.
  struct pending_row {
    int i;
    int first;
    double* out;
  };
  std::vector<pending_row> pending;
};

}  // namespace marlin

#endif
