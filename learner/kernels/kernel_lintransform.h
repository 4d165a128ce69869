/*
 * Scales and shifts the values of one nested kernel, held by value so that a copy gets its own
 * nested kernel.
 */
#ifndef MARLIN_KERNELS_KERNEL_LINTRANSFORM_H
#define MARLIN_KERNELS_KERNEL_LINTRANSFORM_H

#include <memory>

#include "kernels/kernel.h"
#include "kernels/kernel_holder.h"

namespace marlin {

// K(x, y) = a * K_sub(x, y) + b, a >= 0.
class kernel_lintransform : public cloneable_kernel<kernel_lintransform> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  ~kernel_lintransform() override;
  void set_dimension(int d) override;
  double calc(const svm_example& x, const svm_example& y) const override;
  // calc calls into sub, so sub decides; without it calc only returns b.
  bool rows_in_parallel() const override { return !sub || sub->rows_in_parallel(); }

  kernel_holder sub;
  double a = 1.0;
  double b = 0.0;
};

}  // namespace marlin

#endif
