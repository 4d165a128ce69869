/*
 * Multiplies one factor per coordinate, each depending only on the difference between the two
 * examples there. Coordinates stored in neither example count as well, so the results depend on
 * dim, which must be set before calc.
 */
#include "kernels/kernel_fourier.h"

#include <cmath>
#include <iostream>
#include <string>

#include "kernels/parameter_lines.h"
#include "kernels/sparse_walk.h"

namespace marlin {

void kernel_fourier::input(std::istream& in) {
  bool have_n = false;
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "N" || word == "n") {
      N = read_int_value(in, word);
      have_n = true;
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
  if (!have_n)
    fail_reading("The parameters did not contain a valid description of a fourier kernel.");
}

void kernel_fourier::output(std::ostream& out) const {
  out << "type fourier" << std::endl;
  out << "N " << N << std::endl;
}

double kernel_fourier::calc(const svm_example& x, const svm_example& y) const {
  double value = 1.0;
  const double half_width = (2.0 * N + 1) / 2.0;
  const int present = for_each_present(x, y, [&](double d) {
    const double s = std::sin(d / 2.0);
    // The exact test avoids 0 / 0 for equal coordinates. Factors can be negative: for N = 1 and d
    // near pi it is about sin(1.5 pi) / 1 = -1.
    value *= s == 0 ? N : std::sin(half_width * d) / s;
  });
  // With dim = 5 and 3 coordinates visited, two more factors of N follow.
  for (int k = present; k < dim; ++k) value *= N;
  return value;
}

void kernel_reg_fourier::input(std::istream& in) {
  bool have_q = false;
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "q" || word == "Q") {
      q = read_double_value(in, word);
      // have_q stays true once a valid q was seen, so the check after the loop tests q again: 0.5
      // followed by 2 is refused.
      if (q > 0 && q < 1) have_q = true;
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
  // The last q is the one kept: outside (0, 1) the factor at d = 0 is
  // infinite or negative, so such a definition is refused too.
  if (!have_q || !(q > 0 && q < 1)) {
    fail_reading(
        "The parameters did not contain a valid description of a regularized fourier kernel.");
  }
}

void kernel_reg_fourier::output(std::ostream& out) const {
  out << "type reg_fourier" << std::endl;
  out << "q " << q << std::endl;
}

double kernel_reg_fourier::calc(const svm_example& x, const svm_example& y) const {
  const double pi = 3.1415926535;
  double value = 1.0;
  const int present = for_each_present(x, y, [&](double d) {
    value *= (1 - q * q) / (((1 - std::cos(d * pi) * (2 * q)) + q * q) * 2);
  });
  // This is the factor above at d = 0 with (1 - q) cancelled: q = 0.5 gives 1.5 / 1 = 1.5, the
  // same as 0.75 / 0.5.
  const double at_zero = (1 + q) / ((1 - q) * 2);
  for (int k = present; k < dim; ++k) value *= at_zero;
  return value;
}

}  // namespace marlin
