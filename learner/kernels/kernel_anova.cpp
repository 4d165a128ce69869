/*
 * Reads, writes and evaluates the anova kernel: input fills gamma and degree, output writes them
 * back after a type line, and calc uses both.
 */
#include "kernels/kernel_anova.h"

#include <cmath>
#include <iostream>
#include <string>

#include "kernels/parameter_lines.h"
#include "kernels/sparse_walk.h"

namespace marlin {

void kernel_anova::input(std::istream& in) {
  bool have_gamma = false;
  bool have_degree = false;
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "gamma") {
      gamma = read_double_value(in, word);
      have_gamma = true;
    } else if (word == "degree") {
      degree = read_int_value(in, word);
      have_degree = true;
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
  // Both must appear, in either order; a repeated one keeps its last value.
  if (!have_gamma || !have_degree) {
    fail_reading("The parameters did not contain a valid description of an anova kernel.");
  }
}

void kernel_anova::output(std::ostream& out) const {
  out << "type anova" << std::endl;
  out << "gamma " << gamma << std::endl;
  out << "degree " << degree << std::endl;
}

double kernel_anova::calc(const svm_example& x, const svm_example& y) const {
  double s = 0;
  // With dim 5, x = {0: 1} and y = {0: 1, 3: 2}, present is 2 and s is 1 + exp(-4 gamma); the next
  // step adds 3.
  const int present = for_each_present(x, y, [&](double d) { s += std::exp((-gamma) * d * d); });
  // Added as it is, also when negative (examples wider than dim).
  s += dim - present;
  double value = 1.0;
  // A degree of 0 or less leaves 1.
  for (int k = 0; k < degree; ++k) value *= s;
  return value;
}

}  // namespace marlin
