#ifndef MARLIN_KERNELS_KERNEL_ZERO_H
#define MARLIN_KERNELS_KERNEL_ZERO_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = 0. Its definition lines are skipped silently.
class kernel_zero : public cloneable_kernel<kernel_zero> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
};

}  // namespace marlin

#endif
