#ifndef MARLIN_KERNELS_KERNEL_PRECOMPUTED_H
#define MARLIN_KERNELS_KERNEL_PRECOMPUTED_H

#include "kernels/kernel.h"

namespace marlin {

// A kernel matrix given with the examples: attribute 0 of a training
// example holds its serial number s (1 ... n), and attribute j of any
// example its value against the training example of serial number j. So
// K(x_i, y) = y_{s_i}, the value of y against x_i, and every fold or pair
// of a training set is a slice of the one matrix. Takes no parameters.
class kernel_precomputed : public cloneable_kernel<kernel_precomputed> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
};

// Whether k reads its values from the examples.
bool is_precomputed(const kernel& k);

// The serial number attribute 0 holds, 0 when the example has none.
double serial_number(const svm_example& x);

// The value at attribute j, 0 when the example stores none there.
double value_at(const svm_example& x, int j);

}  // namespace marlin

#endif
