/*
 * Declares a kernel that applies tanh to a scaled, shifted dot product, with both coefficients
 * public and reset whenever a definition is read.
 */
#ifndef MARLIN_KERNELS_KERNEL_NEURAL_H
#define MARLIN_KERNELS_KERNEL_NEURAL_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = tanh((x . y) * a + b).
class kernel_neural : public cloneable_kernel<kernel_neural> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  double a = 1.0;
  double b = 1.0;
};

}  // namespace marlin

#endif
