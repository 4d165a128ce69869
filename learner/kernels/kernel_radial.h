#ifndef MARLIN_KERNELS_KERNEL_RADIAL_H
#define MARLIN_KERNELS_KERNEL_RADIAL_H

#include "kernels/kernel.h"

// K(x, y) = exp(-gamma * |x - y|^2), gamma > 0.
class kernel_radial : public kernel {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  double gamma = 1.0;
};

#endif
