/*
 * Reads, writes and evaluates exp(-gamma * |x - y|^2). The bulk methods first offer the work to
 * the dense-row routines, handing them a lambda that turns a squared distance into a value and
 * calc for single pairs. When such a routine returns false, calc_many turns to radial_values and
 * calc_rows to the base class.
 */
#include "kernels/kernel_radial.h"

#include <cmath>
#include <iostream>
#include <string>

#include "kernels/dense_sums.h"
#include "kernels/parameter_lines.h"
#include "kernels/sparse_walk.h"

namespace marlin {

void kernel_radial::input(std::istream& in) {
  bool have_gamma = false;
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "gamma") {
      gamma = read_double_value(in, word);
      // Written so that NaN fails as well.
      if (!(gamma > 0)) fail_reading("ERROR: Gamma must be > 0.");
      have_gamma = true;
    } else {
      ignore_unknown_parameter(in, word);
      // The unknown line has been skipped already; falling through to the skip below would lose
      // the line after it.
      continue;
    }
    skip_rest_of_line(in);
  }
  if (!have_gamma)
    fail_reading("The parameters did not contain a valid description of a radial kernel.");
}

void kernel_radial::output(std::ostream& out) const {
  out << "type radial" << std::endl;
  out << "gamma " << gamma << std::endl;
}

double kernel_radial::calc(const svm_example& x, const svm_example& y) const {
  // With gamma 0.5 and a squared distance of 4 this is exp(-2), about 0.135; equal examples give
  // exp(0) = 1.
  return std::exp(distance2(x, y) * (-gamma));
}

void kernel_radial::calc_many(const svm_example& x, const example_set& set, const int* js,
                              int count, double* out, dense_rows& dense) const {
  const double g = gamma;
  if (dense_values<dense_sum::distance2>(
          dense, x, set, js, count, out, [g](double s) { return std::exp(s * (-g)); },
          [&](const svm_example& a, const svm_example& b) { return calc(a, b); }))
    return;
  radial_values(gamma, x, set, js, count, out);
}

void kernel_radial::calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js,
                              int count, const int* first, double* const* outs,
                              dense_rows& dense) const {
  const double g = gamma;
  if (dense_rows_values<dense_sum::distance2>(
          dense, xs, nx, set, js, count, first, outs, [g](double s) { return std::exp(s * (-g)); },
          [&](const svm_example& a, const svm_example& b) { return calc(a, b); }))
    return;
  kernel::calc_rows(xs, nx, set, js, count, first, outs, dense);
}

}  // namespace marlin
