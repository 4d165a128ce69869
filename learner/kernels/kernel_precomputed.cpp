#include "kernels/kernel_precomputed.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "kernels/bound_examples.h"
#include "kernels/parameter_lines.h"

namespace marlin {

void kernel_precomputed::input(std::istream& in) {
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) ignore_unknown_parameter(in, word);
}

void kernel_precomputed::output(std::ostream& out) const { out << "type precomputed" << std::endl; }

// Two training examples: x's own row at y's number, so that a row of
// values is read along one row of the matrix. An example without a number
// (a test row) is read at x's number.
namespace {

double matrix_value(const svm_example& x, const svm_example& y) {
  const int column = static_cast<int>(serial_number(y));
  if (column >= 1) return value_at(x, column);
  return value_at(y, static_cast<int>(serial_number(x)));
}

}  // namespace

double kernel_precomputed::calc(const svm_example& x, const svm_example& y) const {
  return matrix_value(x, y);
}

void kernel_precomputed::compute_row(const bound_examples& on, int i, int n, double* row) const {
  const example_set& set = *on.set();
  const svm_example x = set.get_example(i);
  for (int j = 0; j < n; ++j) row[j] = matrix_value(x, set.get_example(j));
}

void kernel_precomputed::calc_many(const svm_example& x, const example_set& set, const int* js,
                                   int count, double* out, dense_rows&) const {
  for (int m = 0; m < count; ++m) out[js[m]] = matrix_value(x, set.get_example(js[m]));
}

bool is_precomputed(const kernel& k) { return dynamic_cast<const kernel_precomputed*>(&k); }

double value_searched(const svm_example& x, int j) {
  const svm_attribute* end = x.att + x.length;
  const svm_attribute* at =
      std::lower_bound(static_cast<const svm_attribute*>(x.att), end, j,
                       [](const svm_attribute& a, int index) { return a.index < index; });
  return at != end && at->index == j ? at->value : 0;
}

}  // namespace marlin
