/*
 * Declares the radial kernel, whose values depend on the two examples and gamma alone. Single
 * values, batches and rows are separate overrides of one formula, so a change to the formula has
 * to reach each of them.
 */
#ifndef MARLIN_KERNELS_KERNEL_RADIAL_H
#define MARLIN_KERNELS_KERNEL_RADIAL_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = exp(-gamma * |x - y|^2), gamma > 0.
class kernel_radial final : public cloneable_kernel<kernel_radial> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
  // Four examples at a time where their indices agree with those of x.
  void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                 double* out, dense_rows& dense) const override;
  void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js, int count,
                 const int* first, double* const* outs, dense_rows& dense) const override;
  void compute_row(const bound_examples& on, int i, int n, double* row) const override {
    row_by_calc_many(on, i, n, row);
  }
  bool has_symmetric_values() const override { return true; }
  bool reads_dense_rows() const override { return true; }
  // The key must tell apart kernels with different values, and gamma is the one parameter that
  // changes them.
  std::optional<value_key> kept_values_key() const override { return value_key{{gamma, 0}}; }

  double gamma = 1.0;
};

}  // namespace marlin

#endif
