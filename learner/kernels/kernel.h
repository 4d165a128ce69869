#ifndef MARLIN_KERNELS_KERNEL_H
#define MARLIN_KERNELS_KERNEL_H

#include <iosfwd>
#include <optional>

#include "examples/example_set.h"
#include "kernels/dense_rows.h"
#include "kernels/kernel_cache.h"
#include "kernels/value_key.h"

namespace marlin {

// Sum of x_k * y_k over the indices stored in both examples, in ascending
// index order.
double dot_product(const svm_example& x, const svm_example& y);
// Squared Euclidean distance sum_k (x_k - y_k)^2 over the indices stored in
// either example (a missing value is 0), in ascending index order.
double distance2(const svm_example& x, const svm_example& y);

// The abstract kernel. Every kernel type derives from it; each kernel owns
// a kernel_cache, the store of its values for the set it is bound to.
class kernel {
 public:
  kernel();
  kernel(const kernel&) = delete;
  kernel& operator=(const kernel&) = delete;

  // Reads the parameter lines that follow the "type" line.
  virtual void input(std::istream& in);
  // Writes the definition in the form that input reads back.
  virtual void output(std::ostream& out) const;
  virtual ~kernel();
  // Binds the kernel to `set` and sizes its cache from `kernel_cache_mb`.
  virtual void init(int kernel_cache_mb, example_set* set);
  // K(x, y). The base kernel is the plain dot product.
  virtual double calc(const svm_example& x, const svm_example& y) const;
  // K(example i, example j) of the bound set: calc, never a kept value.
  virtual double calculate_K(int i, int j) const;
  // row[j] = K(example i, example j) for j below the cache's row length.
  virtual void compute_row(int i, double* row) const;
  // out[js[m]] = calc(x, example js[m] of set) for m < count.
  virtual void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                         double* out) const;
  // Several rows at once: outs[r][js[m]] = calc(xs[r], example js[m] of
  // set) for first[r] <= m < count, r < nx. Kernels that read dense rows
  // share each example's load among the rows.
  virtual void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js,
                         int count, const int* first, double* const* outs) const;
  // Whether calc(x, y) and calc(y, x) are the same double, calc depends on
  // the attributes alone and compute_row fills rows with calc: then one
  // value may stand in for another of the same pair wherever it was kept.
  virtual bool has_symmetric_values() const { return false; }
  // For kernels with symmetric values: the parameters the values depend
  // on, under which they may be kept across bindings; none for the others.
  virtual std::optional<value_key> kept_values_key() const { return std::nullopt; }
  // Whether calc_many and calc_rows may run on several threads at once
  // for the same kernel (they read the kernel and the set only).
  virtual bool rows_in_parallel() const { return true; }

  // The bound set has just exchanged examples i and j.
  void swap(int i, int j) { value_cache.swap(i, j); }
  // The store of this kernel's values.
  kernel_cache& cache() { return value_cache; }
  const kernel_cache& cache() const { return value_cache; }

  // Inspection.
  example_set* get_examples() const { return examples; }
  int get_dim() const { return dim; }
  // Composite kernels give a part the width of its attribute range.
  void set_dim(int d) { dim = d; }

 protected:
  friend class kernel_cache;
  // What a kernel type keeps per example follows an exchange of examples
  // i and j of the bound set; the base keeps nothing.
  virtual void examples_swapped(int, int) {}
  // Number of examples a row covers now.
  int row_length() const { return value_cache.slots().get_examples_size(); }
  // compute_row through calc_many: the positions 0 .. n - 1.
  void row_by_calc_many(int i, double* row) const;

  // The bound set's attributes as dense rows, for kernels that sum over
  // coordinates (built on first use, dropped at every binding).
  mutable dense_rows dense;

  example_set* examples = nullptr;
  int dim = 0;

 private:
  kernel_cache value_cache{*this};
};

std::ostream& operator<<(std::ostream& out, const kernel& k);

}  // namespace marlin

#endif
