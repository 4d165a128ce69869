#ifndef MARLIN_KERNELS_KERNEL_USER_H
#define MARLIN_KERNELS_KERNEL_USER_H

#include <vector>

#include "kernels/kernel.h"

namespace marlin {

// A kernel with ten free parameters for experiments: K(x, y) = x . y. The
// parameters are read and written but take no part in the value.
class kernel_user : public cloneable_kernel<kernel_user> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  // param_i[0] is "param_i_1", and so on.
  int param_i[5] = {0, 0, 0, 0, 0};
  double param_f[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

// A kernel with two parameter arrays for experiments: K(x, y) = |x - y|^2.
// The arrays are read and written but take no part in the value.
class kernel_user2 : public cloneable_kernel<kernel_user2> {
 public:
  kernel_user2();
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  int number_param;
  std::vector<int> param_i;
  std::vector<double> param_f;
};

}  // namespace marlin

#endif
