#ifndef MARLIN_KERNELS_KERNEL_POLYNOMIAL_H
#define MARLIN_KERNELS_KERNEL_POLYNOMIAL_H

#include "kernels/kernel.h"

// K(x, y) = (x . y + 1)^degree, multiplied out factor by factor; 1 for a
// degree of 0 or less.
class kernel_polynomial : public kernel {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  int degree = 0;
};

#endif
