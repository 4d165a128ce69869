/*
 * Wraps another kernel and divides its values by the norms of both examples. calc works out both
 * self-values on each call, whereas compute_row takes the norms that per_example produced for the
 * bound set and needs one inner value per entry. The wrapped kernel is read from a nested
 * "@kernel" section and gets the dimension passed on.
 */
#include "kernels/kernel_regularized.h"

#include <cmath>
#include <iostream>
#include <string>

#include "kernels/bound_examples.h"
#include "kernels/nested_kernel.h"
#include "kernels/parameter_lines.h"

namespace marlin {

kernel_regularized::~kernel_regularized() = default;

void kernel_regularized::input(std::istream& in) {
  for (;;) {
    const int c = in.peek();
    if (c == std::char_traits<char>::eof() || c == '@') break;
    if (c == '#') {
      skip_rest_of_line(in);
    } else if (c == '\n' || c == ' ' || c == '\t' || c == '\r' || c == '\f') {
      in.get();
    } else {
      // Any text before the heading is refused here, not ignored with a warning, since this kernel
      // has no parameters of its own.
      fail_reading("Unknown parameter in regularized kernel.");
    }
  }
  // Input that ends before the nested section leaves nothing to normalise.
  std::string heading;
  in >> heading;
  if (heading != "@kernel") fail_reading("Could not find inner kernel for regularized kernel.");
  inner = read_nested_kernel(in);
}

void kernel_regularized::output(std::ostream& out) const {
  out << "type regularized" << std::endl;
  out << "@kernel" << std::endl;
  out << "# inner kernel of regularized kernel" << std::endl;
  if (inner) {
    inner->output(out);
  } else {
    write_missing_kernel(out);
  }
}

void kernel_regularized::set_dimension(int d) {
  kernel::set_dimension(d);
  if (inner) inner->set_dimension(d);
}

std::vector<double> kernel_regularized::per_example(const example_set& set) const {
  std::vector<double> norms(static_cast<std::size_t>(set.size()), 0.0);
  if (!inner) return norms;
  for (int i = 0; i < set.size(); ++i) {
    const svm_example x = set.get_example(i);
    const double v = inner->calc(x, x);
    // A self-value that is zero, negative or NaN gives norm 0, which compute_row takes as the mark
    // for a zero entry.
    norms[i] = v > 0 ? std::sqrt(v) : 0;
  }
  return norms;
}

double kernel_regularized::calc(const svm_example& x, const svm_example& y) const {
  // Reading never leaves inner empty; a kernel built without one is 0.
  if (!inner) return 0;
  const double kxx = inner->calc(x, x);
  const double kyy = inner->calc(y, y);
  const double p = kyy * kxx;
  // Self-values 4 and 9 with an inner value of 3 give 3 / sqrt(36) = 0.5.
  return p > 0 ? inner->calc(x, y) / std::sqrt(p) : 0;
}

void kernel_regularized::compute_row(const bound_examples& on, int i, int n, double* row) const {
  const std::vector<double>& norms = on.per_example();
  if (!inner || !(norms[i] > 0)) {
    for (int j = 0; j < n; ++j) row[j] = 0;
    return;
  }
  const example_set& examples = *on.set();
  const svm_example x = examples.get_example(i);
  for (int j = 0; j < n; ++j) {
    if (j == i) {
      // Set directly, as the rounded square root multiplied by itself may miss the self-value by a
      // bit.
      row[j] = 1.0;
    } else if (norms[j] > 0) {
      row[j] = inner->calc(x, examples.get_example(j)) / (norms[i] * norms[j]);
    } else {
      row[j] = 0;
    }
  }
}

}  // namespace marlin
