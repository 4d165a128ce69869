#ifndef MARLIN_KERNELS_KERNEL_POLYNOMIAL_H
#define MARLIN_KERNELS_KERNEL_POLYNOMIAL_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = (x . y + 1)^degree, multiplied out factor by factor; 1 for a
// degree of 0 or less.
class kernel_polynomial final : public cloneable_kernel<kernel_polynomial> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
  bool has_symmetric_values() const override { return true; }
  std::optional<value_key> kept_values_key() const override {
    return value_key{{static_cast<double>(degree), 0}};
  }

  int degree = 0;
};

}  // namespace marlin

#endif
