/*
 * A kernel that is 0 for every pair; its input drops whole lines until one starts with '@', which
 * stays in the stream.
 */
#include "kernels/kernel_zero.h"

#include <iostream>

#include "kernels/parameter_lines.h"

namespace marlin {

void kernel_zero::input(std::istream& in) {
  for (;;) {
    const int c = in.peek();
    if (c == std::char_traits<char>::eof() || c == '@') return;
    skip_rest_of_line(in);
  }
}

void kernel_zero::output(std::ostream& out) const { out << "type zero" << std::endl; }

double kernel_zero::calc(const svm_example&, const svm_example&) const { return 0.0; }

}  // namespace marlin
