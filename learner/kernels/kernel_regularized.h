#ifndef MARLIN_KERNELS_KERNEL_REGULARIZED_H
#define MARLIN_KERNELS_KERNEL_REGULARIZED_H

#include <memory>
#include <vector>

#include "kernels/kernel.h"

namespace marlin {

// The inner kernel normalised to unit diagonal:
// K(x, y) = K_in(x, y) / sqrt(K_in(x, x) K_in(y, y)), 0 when that product
// is not positive.
class kernel_regularized : public kernel {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  ~kernel_regularized() override;
  void init(int kernel_cache_mb, example_set* set) override;
  double calc(const svm_example& x, const svm_example& y) const override;
  bool rows_in_parallel() const override { return !inner || inner->rows_in_parallel(); }
  // Uses the stored norms; the diagonal entry is exactly 1.
  void compute_row(int i, double* row) const override;

  std::unique_ptr<kernel> inner;
  // norms[i] = sqrt(K_in(x_i, x_i)) of the bound set, 0 when not positive.
  std::vector<double> norms;

 protected:
  // The norms follow their examples.
  void examples_swapped(int i, int j) override;
};

}  // namespace marlin

#endif
