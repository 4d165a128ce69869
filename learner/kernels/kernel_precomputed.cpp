#include "kernels/kernel_precomputed.h"

#include <algorithm>
#include <iostream>

#include "kernels/parameter_lines.h"

namespace marlin {

void kernel_precomputed::input(std::istream& in) {
  for (;;) {
    const int c = in.peek();
    if (c == std::char_traits<char>::eof() || c == '@') return;
    skip_rest_of_line(in);
  }
}

void kernel_precomputed::output(std::ostream& out) const { out << "type precomputed" << std::endl; }

// The first argument is the training example whose column is read.
double kernel_precomputed::calc(const svm_example& x, const svm_example& y) const {
  return value_at(y, static_cast<int>(serial_number(x)));
}

bool is_precomputed(const kernel& k) { return dynamic_cast<const kernel_precomputed*>(&k); }

double serial_number(const svm_example& x) {
  return x.length > 0 && x.att[0].index == 0 ? x.att[0].value : 0;
}

// A full row holds attribute j at place j; others are searched.
double value_at(const svm_example& x, int j) {
  if (j >= 0 && j < x.length && x.att[j].index == j) return x.att[j].value;
  const svm_attribute* end = x.att + x.length;
  const svm_attribute* at =
      std::lower_bound(static_cast<const svm_attribute*>(x.att), end, j,
                       [](const svm_attribute& a, int index) { return a.index < index; });
  return at != end && at->index == j ? at->value : 0;
}

}  // namespace marlin
