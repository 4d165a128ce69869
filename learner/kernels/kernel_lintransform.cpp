#include "kernels/kernel_lintransform.h"

#include <iostream>
#include <string>

#include "kernels/nested_kernel.h"
#include "kernels/parameter_lines.h"

namespace marlin {

kernel_lintransform::~kernel_lintransform() = default;

void kernel_lintransform::input(std::istream& in) {
  std::string word;
  while (next_parameter(in, blank_rule::all_white, word)) {
    if (word == "a") {
      a = read_double_value(in, word);
      // Written so that NaN fails as well.
      if (!(a >= 0)) fail_reading("Invalid value for parameter 'a'.");
    } else if (word == "b") {
      b = read_double_value(in, word);
    } else {
      fail_reading("Unknown parameter in lintransform kernel.");
    }
    skip_rest_of_line(in);
  }
  // Input that ends before the nested section leaves nothing to transform.
  std::string heading;
  in >> heading;
  if (heading != "@kernel") fail_reading("Could not find subkernel for lintransform kernel.");
  sub = read_nested_kernel(in);
}

void kernel_lintransform::output(std::ostream& out) const {
  out << "type lintransform" << std::endl;
  out << "a " << a << std::endl;
  out << "b " << b << std::endl;
  out << "@kernel" << std::endl;
  out << "# subkernel of lintransform kernel" << std::endl;
  if (sub) {
    sub->output(out);
  } else {
    write_missing_kernel(out);
  }
}

void kernel_lintransform::set_dimension(int d) {
  kernel::set_dimension(d);
  if (sub) sub->set_dimension(d);
}

double kernel_lintransform::calc(const svm_example& x, const svm_example& y) const {
  // Reading never leaves sub empty; a kernel built without one is b.
  if (!sub) return b;
  return a * sub->calc(x, y) + b;
}

}  // namespace marlin
