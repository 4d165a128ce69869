/*
 * Two kernels whose parameters are stored and written back without touching the value, which is a
 * dot product for the first and a squared distance for the second. The first names its slots
 * within the keyword, counted from 1; the second puts the index after the keyword, counted from 0.
 */
#include "kernels/kernel_user.h"

#include <iostream>
#include <string>

#include "kernels/parameter_lines.h"

namespace marlin {

namespace {

// The digit of "param_i_1" .. "param_i_5" after `prefix`, as 0 .. 4, or -1.
int numbered_slot(const std::string& word, const std::string& prefix) {
  // With the prefix "param_i_", "param_i_3" gives 2, while "param_i_12" fails on length and
  // "param_i_6" on its digit.
  if (word.size() != prefix.size() + 1 || word.compare(0, prefix.size(), prefix) != 0) return -1;
  const char digit = word.back();
  return digit >= '1' && digit <= '5' ? digit - '1' : -1;
}

}  // namespace

void kernel_user::input(std::istream& in) {
  std::string word;
  while (next_parameter(in, blank_rule::all_white, word)) {
    if (const int k = numbered_slot(word, "param_i_"); k >= 0) {
      param_i[k] = read_int_value(in, word);
    } else if (const int m = numbered_slot(word, "param_f_"); m >= 0) {
      param_f[m] = read_double_value(in, word);
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
}

void kernel_user::output(std::ostream& out) const {
  out << "type user" << std::endl;
  for (int k = 0; k < 5; ++k) out << "param_i_" << k + 1 << " " << param_i[k] << std::endl;
  for (int k = 0; k < 5; ++k) out << "param_f_" << k + 1 << " " << param_f[k] << std::endl;
}

double kernel_user::calc(const svm_example& x, const svm_example& y) const {
  return dot_product(x, y);
}

// number_param has to equal the size of both arrays, since the index checks in input and the loops
// in output rely on it.
kernel_user2::kernel_user2() : number_param(100), param_i(100, 0), param_f(100, 0.0) {}

void kernel_user2::input(std::istream& in) {
  std::string word;
  while (next_parameter(in, blank_rule::all_white, word)) {
    if (word == "param_i") {
      const int k = read_int_value(in, word);
      // Checked before the value is read or stored: "param_i 7 3" sets param_i[7] to 3, and an
      // index of 100 ends reading.
      if (k < 0 || k >= number_param) fail_reading("Illegal parameter index for param_i.");
      param_i[k] = read_int_value(in, word);
    } else if (word == "param_f") {
      const int k = read_int_value(in, word);
      if (k < 0 || k >= number_param) fail_reading("Illegal parameter index for param_f.");
      param_f[k] = read_double_value(in, word);
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
}

void kernel_user2::output(std::ostream& out) const {
  out << "type user2" << std::endl;
  for (int k = 0; k < number_param; ++k) out << "param_i " << k << " " << param_i[k] << std::endl;
  for (int k = 0; k < number_param; ++k) out << "param_f " << k << " " << param_f[k] << std::endl;
}

double kernel_user2::calc(const svm_example& x, const svm_example& y) const {
  return distance2(x, y);
}

}  // namespace marlin
