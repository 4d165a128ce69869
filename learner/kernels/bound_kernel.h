#ifndef MARLIN_KERNELS_BOUND_KERNEL_H
#define MARLIN_KERNELS_BOUND_KERNEL_H

#include "examples/example_set.h"
#include "kernels/bound_examples.h"
#include "kernels/kernel.h"
#include "kernels/kernel_cache.h"
#include "kernels/kernel_holder.h"

namespace marlin {

class thread_pool;

// What the trainer computes kernel values with: a copy of a kernel of its
// own, the set it is bound to with the set's dense copy (bound_examples),
// and the kernel_cache of its values. A bound kernel is bound again and
// again in one run (folds, steps of a search, pairs of classes); its cache
// keeps values across those bindings. Workers beside it copy the kernel
// (formula) and bind a bound kernel of their own.
class bound_kernel {
 public:
  // Unbound, with the run's threads (none: one thread).
  explicit bound_kernel(const kernel& k, thread_pool* pool = nullptr);
  bound_kernel(const bound_kernel&) = delete;
  bound_kernel& operator=(const bound_kernel&) = delete;

  // Binds to `set` and sizes the cache from `kernel_cache_mb`.
  void init(int kernel_cache_mb, example_set* set);
  // The bound set has just exchanged examples i and j.
  void swap(int i, int j) { values.swap(i, j); }
  // The store of the values on the bound set.
  kernel_cache& cache() { return values; }
  const kernel_cache& cache() const { return values; }
  // The kernel this one computes, to copy or to write.
  const kernel& formula() const { return *own; }

  example_set* get_examples() const { return on.set(); }
  // The bound set as the kernel's rows read it.
  const bound_examples& binding() const { return on; }
  int get_dim() const { return own->get_dim(); }

  // The kernel's values, never kept ones.
  double calc(const svm_example& x, const svm_example& y) const { return own->calc(x, y); }
  // K(example i, example j) of the bound set.
  double calculate_K(int i, int j) const;
  // row[j] = K(example i, example j) for j below the cache's row length.
  void compute_row(int i, double* row) const;
  void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                 double* out) const {
    own->calc_many(x, set, js, count, out, on.dense());
  }
  void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js, int count,
                 const int* first, double* const* outs) const {
    own->calc_rows(xs, nx, set, js, count, first, outs, on.dense());
  }
  bool has_symmetric_values() const { return own->has_symmetric_values(); }
  bool rows_in_parallel() const { return own->rows_in_parallel(); }

 private:
  kernel_holder own;
  bound_examples on;
  kernel_cache values;
};

}  // namespace marlin

#endif
