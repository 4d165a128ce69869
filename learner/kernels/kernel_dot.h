/*
 * Declares the plain dot product kernel and its scaled, shifted form, each with a pairwise, a
 * one-against-many and a several-rows calculation. Rows are computed through the one-against-many
 * path, so they profit from its faster summations. The remaining overrides tell callers that
 * values are symmetric, that dense rows are read and under which key values may be kept.
 */
#ifndef MARLIN_KERNELS_KERNEL_DOT_H
#define MARLIN_KERNELS_KERNEL_DOT_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = x . y. Takes no parameters.
class kernel_dot final : public cloneable_kernel<kernel_dot> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
  void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                 double* out, dense_rows& dense) const override;
  void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js, int count,
                 const int* first, double* const* outs, dense_rows& dense) const override;
  void compute_row(const bound_examples& on, int i, int n, double* row) const override {
    row_by_calc_many(on, i, n, row);
  }
  bool has_symmetric_values() const override { return true; }
  bool reads_dense_rows() const override { return true; }
  // Without parameters the key is the same for each object, so kept values cannot go stale through
  // a parameter change.
  std::optional<value_key> kept_values_key() const override { return value_key{}; }
};

// K(x, y) = (x . y) * a + b.
class kernel_lin_dot final : public cloneable_kernel<kernel_lin_dot> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
  void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                 double* out, dense_rows& dense) const override;
  void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js, int count,
                 const int* first, double* const* outs, dense_rows& dense) const override;
  void compute_row(const bound_examples& on, int i, int n, double* row) const override {
    row_by_calc_many(on, i, n, row);
  }
  bool has_symmetric_values() const override { return true; }
  bool reads_dense_rows() const override { return true; }
  // Built from the current a and b: after a change to either, kernel_memo::bind sees another key
  // and empties its table.
  std::optional<value_key> kept_values_key() const override { return value_key{{a, b}}; }

  double a = 1.0;
  double b = 0.0;
};

}  // namespace marlin

#endif
