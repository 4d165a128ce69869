#ifndef MARLIN_KERNELS_KERNEL_EXPONENTIAL_H
#define MARLIN_KERNELS_KERNEL_EXPONENTIAL_H

#include "kernels/kernel.h"

namespace marlin {

// K(x, y) = sum_k lambda^k x_k y_k over the common coordinates (index k
// from 0, so the first attribute has weight 1).
class kernel_exponential : public cloneable_kernel<kernel_exponential> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  double lambda = 1.0;
};

}  // namespace marlin

#endif
