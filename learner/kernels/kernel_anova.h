#ifndef MARLIN_KERNELS_KERNEL_ANOVA_H
#define MARLIN_KERNELS_KERNEL_ANOVA_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = (sum_{k < dim} exp(-gamma (x_k - y_k)^2))^degree; each
// coordinate stored in neither example adds exp(0) = 1.
class kernel_anova : public cloneable_kernel<kernel_anova> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  double gamma = 1.0;
  int degree = 1;
};

}  // namespace marlin

#endif
