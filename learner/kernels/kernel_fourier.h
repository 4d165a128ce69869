#ifndef MARLIN_KERNELS_KERNEL_FOURIER_H
#define MARLIN_KERNELS_KERNEL_FOURIER_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = prod_{k < dim} sin((N + 1/2) d_k) / sin(d_k / 2), d_k = x_k - y_k,
// a factor N where sin(d_k / 2) is 0 (coordinates stored in neither
// example included).
class kernel_fourier : public cloneable_kernel<kernel_fourier> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  int N = 1;
};

// K(x, y) = prod_{k < dim} (1 - q^2) / (2 (1 - 2 q cos(pi d_k) + q^2)),
// d_k = x_k - y_k.
class kernel_reg_fourier : public cloneable_kernel<kernel_reg_fourier> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  double q = 0.5;
};

}  // namespace marlin

#endif
