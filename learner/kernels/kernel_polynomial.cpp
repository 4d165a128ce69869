/*
 * Raises the dot product plus one to a whole power that the definition must supply.
 */
#include "kernels/kernel_polynomial.h"

#include <iostream>
#include <string>

#include "kernels/parameter_lines.h"

namespace marlin {

void kernel_polynomial::input(std::istream& in) {
  bool have_degree = false;
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "degree") {
      degree = read_int_value(in, word);
      have_degree = true;
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
  // The default degree of 0 would make each value 1, so a missing degree is refused.
  if (!have_degree)
    fail_reading("The parameters did not contain a valid description of a polynomial kernel.");
}

void kernel_polynomial::output(std::ostream& out) const {
  out << "type polynomial" << std::endl;
  out << "degree " << degree << std::endl;
}

double kernel_polynomial::calc(const svm_example& x, const svm_example& y) const {
  const double base = dot_product(x, y) + 1.0;
  double value = 1.0;
  // With x . y = 2 and degree 3, value goes 1, 3, 9, 27.
  for (int k = 0; k < degree; ++k) value *= base;
  return value;
}

}  // namespace marlin
