#ifndef MARLIN_KERNELS_KERNEL_REGULARIZED_H
#define MARLIN_KERNELS_KERNEL_REGULARIZED_H

#include <memory>
#include <vector>

#include "kernels/kernel.h"
#include "kernels/kernel_holder.h"

namespace marlin {

// The inner kernel normalised to unit diagonal:
// K(x, y) = K_in(x, y) / sqrt(K_in(x, x) K_in(y, y)), 0 when that product
// is not positive.
class kernel_regularized : public cloneable_kernel<kernel_regularized> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  ~kernel_regularized() override;
  void set_dimension(int d) override;
  // The norms: sqrt(K_in(x_i, x_i)) of each example, 0 when not positive.
  std::vector<double> per_example(const example_set& set) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
  bool rows_in_parallel() const override { return !inner || inner->rows_in_parallel(); }
  // Uses the norms the bound examples keep; the diagonal entry is exactly 1.
  void compute_row(const bound_examples& on, int i, int n, double* row) const override;

  kernel_holder inner;
};

}  // namespace marlin

#endif
