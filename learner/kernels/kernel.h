#ifndef MARLIN_KERNELS_KERNEL_H
#define MARLIN_KERNELS_KERNEL_H

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

#include "examples/example_set.h"
#include "kernels/dense_rows.h"
#include "kernels/value_key.h"

namespace marlin {

class bound_examples;

// Sum of x_k * y_k over the indices stored in both examples, in ascending
// index order.
double dot_product(const svm_example& x, const svm_example& y);
// Squared Euclidean distance sum_k (x_k - y_k)^2 over the indices stored in
// either example (a missing value is 0), in ascending index order.
double distance2(const svm_example& x, const svm_example& y);

// The abstract kernel: a formula and its parameters, a value. Every kernel
// type derives from it through cloneable_kernel, which gives it its copy;
// composites hold their parts as values (kernel_holder). A kernel knows
// nothing of caches or of the set it is used on: the trainer computes with
// a bound_kernel, which binds a copy of it to a set.
class kernel {
 public:
  kernel() = default;
  virtual ~kernel() = default;
  // A copy of the same type; a composite's copy has copies of its parts.
  virtual std::unique_ptr<kernel> clone() const;

  // Reads the parameter lines that follow the "type" line.
  virtual void input(std::istream& in);
  // Writes the definition in the form that input reads back.
  virtual void output(std::ostream& out) const;
  // K(x, y). The base kernel is the plain dot product.
  virtual double calc(const svm_example& x, const svm_example& y) const;
  // row[j] = K(example i, example j) of the examples `on` for j < n.
  virtual void compute_row(const bound_examples& on, int i, int n, double* row) const;
  // out[js[m]] = calc(x, example js[m] of set) for m < count. `dense` is
  // the dense copy of the bound set, for the kernels that read one.
  virtual void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                         double* out, dense_rows& dense) const;
  // Several rows at once: outs[r][js[m]] = calc(xs[r], example js[m] of
  // set) for first[r] <= m < count, r < nx. Kernels that read dense rows
  // share each example's load among the rows.
  virtual void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js,
                         int count, const int* first, double* const* outs, dense_rows& dense) const;
  // Whether calc(x, y) and calc(y, x) are the same double, calc depends on
  // the attributes alone and compute_row fills rows with calc: then one
  // value may stand in for another of the same pair wherever it was kept.
  virtual bool has_symmetric_values() const { return false; }
  // For kernels with symmetric values: the parameters the values depend
  // on, under which they may be kept across bindings; none for the others.
  virtual std::optional<value_key> kept_values_key() const { return std::nullopt; }
  // Whether calc_many and calc_rows read the dense copy of the set where
  // it has one (a value then costs a few loads of a panel).
  virtual bool reads_dense_rows() const { return false; }
  // Whether calc_many and calc_rows may run on several threads at once
  // for the same kernel (they read the kernel and the set only).
  virtual bool rows_in_parallel() const { return true; }
  // The examples have d coordinates (the kernels that run over every
  // coordinate need it); composites pass it on to their parts.
  virtual void set_dimension(int d) { dim = d; }
  // Numbers the kernel keeps per example of a set it is bound to, which
  // its compute_row reads (bound_examples::per_example); none by default.
  virtual std::vector<double> per_example(const example_set& set) const;

  int get_dim() const { return dim; }
  // This kernel's own dimension alone: composites give a part the width of
  // its attribute range.
  void set_dim(int d) { dim = d; }

 protected:
  // Copies go through clone, so that no copy loses its type.
  kernel(const kernel&) = default;
  kernel& operator=(const kernel&) = default;
  // compute_row through calc_many: the positions 0 .. n - 1.
  void row_by_calc_many(const bound_examples& on, int i, int n, double* row) const;

  int dim = 0;
};

// The copy of a kernel type: derive from cloneable_kernel<type> (or
// cloneable_kernel<type, parent> below another type) instead of kernel.
template <class type, class parent = kernel>
class cloneable_kernel : public parent {
 public:
  std::unique_ptr<kernel> clone() const override {
    return std::make_unique<type>(static_cast<const type&>(*this));
  }
};

std::ostream& operator<<(std::ostream& out, const kernel& k);

}  // namespace marlin

#endif
