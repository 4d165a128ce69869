#ifndef MARLIN_KERNELS_KERNEL_PRECOMPUTED_H
#define MARLIN_KERNELS_KERNEL_PRECOMPUTED_H

#include "kernels/kernel.h"

namespace marlin {

// The serial number attribute 0 holds, 0 when the example has none.
inline double serial_number(const svm_example& x) {
  return x.length > 0 && x.att[0].index == 0 ? x.att[0].value : 0;
}

// The value at attribute j, 0 when the example stores none there.
double value_searched(const svm_example& x, int j);

// A full row holds attribute j at place j; others are searched.
inline double value_at(const svm_example& x, int j) {
  if (j >= 0 && j < x.length && x.att[j].index == j) return x.att[j].value;
  return value_searched(x, j);
}

// A kernel matrix given with the examples: attribute 0 of a training
// example holds its serial number s (1 ... n), and attribute j of any
// example its value against the training example of serial number j. So
// K(x_i, x_j) = (x_i)_{s_j}, row i of the matrix, and K(x_i, y) = y_{s_i}
// for a test row y (serial number 0), and every fold or pair of a training
// set is a slice of the one matrix. It has no parameters: words are
// ignored with a warning.
class kernel_precomputed : public cloneable_kernel<kernel_precomputed> {
 public:
  // Without the base's prefetch of every attribute: a value is one read.
  void compute_row(const bound_examples& on, int i, int n, double* row) const override;
  void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                 double* out, dense_rows& dense) const override;
  double calc(const svm_example& x, const svm_example& y) const override;

  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
};

// Whether k reads its values from the examples.
bool is_precomputed(const kernel& k);

}  // namespace marlin

#endif
