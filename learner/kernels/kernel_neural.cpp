/*
 * Passes a scaled, shifted dot product through tanh, which keeps values within -1 and 1.
 */
#include "kernels/kernel_neural.h"

#include <cmath>
#include <iostream>
#include <string>

#include "kernels/parameter_lines.h"

namespace marlin {

void kernel_neural::input(std::istream& in) {
  // These match the member defaults; the offset starts at 1, not 0.
  a = 1.0;
  b = 1.0;
  read_coefficient_lines(in, a, b);
}

void kernel_neural::output(std::ostream& out) const {
  write_coefficient_lines(out, "neural", a, b);
}

double kernel_neural::calc(const svm_example& x, const svm_example& y) const {
  return std::tanh(dot_product(x, y) * a + b);
}

}  // namespace marlin
