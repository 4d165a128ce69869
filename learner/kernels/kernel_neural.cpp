#include "kernels/kernel_neural.h"

#include <cmath>
#include <iostream>
#include <string>

#include "kernels/parameter_lines.h"

void kernel_neural::input(std::istream& in) {
  a = 1.0;
  b = 1.0;
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "a") {
      a = read_double_value(in, word);
    } else if (word == "b") {
      b = read_double_value(in, word);
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
}

void kernel_neural::output(std::ostream& out) const {
  out << "type neural" << std::endl;
  out << "a " << a << std::endl;
  out << "b " << b << std::endl;
}

double kernel_neural::calc(const svm_example& x, const svm_example& y) const {
  return std::tanh(dot_product(x, y) * a + b);
}
