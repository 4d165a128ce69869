/*
 * Computes a dot product whose terms are weighted by powers of lambda, walking both sparse
 * examples in step. Both must list their attributes by ascending index.
 */
#include "kernels/kernel_exponential.h"

#include <iostream>
#include <string>

#include "kernels/parameter_lines.h"

namespace marlin {

void kernel_exponential::input(std::istream& in) {
  bool have_lambda = false;
  std::string word;
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "lambda") {
      lambda = read_double_value(in, word);
      have_lambda = true;
    } else {
      // The continue bypasses skip_rest_of_line, which is meant for the line of a known parameter.
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
  if (!have_lambda)
    fail_reading("The parameters did not contain a valid description of an exponential kernel.");
}

void kernel_exponential::output(std::ostream& out) const {
  out << "type exponential" << std::endl;
  out << "lambda " << lambda << std::endl;
}

double kernel_exponential::calc(const svm_example& x, const svm_example& y) const {
  double sum = 0;
  // p equals lambda^power and only moves forward, which suffices because matches come in ascending
  // order: with lambda = 0.5 and matches at 1 and 3, it goes 1, 0.5, 0.125.
  double p = 1.0;
  int power = 0;
  int a = 0;
  int b = 0;
  while (a < x.length && b < y.length) {
    const int ia = x.att[a].index;
    const int ib = y.att[b].index;
    if (ia == ib) {
      // The weight is built up by repeated multiplication, one factor per
      // index step, exactly as often as the index demands.
      while (power < ia) {
        p *= lambda;
        ++power;
      }
      sum += p * x.att[a].value * y.att[b].value;
      ++a;
      ++b;
    } else if (ia < ib) {
      ++a;
    } else {
      ++b;
    }
  }
  return sum;
}

}  // namespace marlin
