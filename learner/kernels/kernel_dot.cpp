/*
 * Computes plain and scaled dot products, for one pair or for whole batches. A batch call tries
 * the dense summation first, then the sparse one, and falls back on the base class when both
 * return false; a helper that returns true ends the call, so by then it must have written the
 * results. The scaled kernel hands its factor and offset to the same helpers as a last step on the
 * raw sum, along with its own calc for single pairs.
 */
#include "kernels/kernel_dot.h"

#include <iostream>
#include <string>

#include "common/console.h"
#include "kernels/dense_sums.h"
#include "kernels/sparse_sums.h"
#include "kernels/parameter_lines.h"

namespace marlin {

void kernel_dot::input(std::istream& in) {
  for (;;) {
    // Peeking leaves the '@' in the stream, where the code that reads the next section expects it.
    const int c = in.peek();
    if (c == std::char_traits<char>::eof() || c == '@') return;
    if (c == '\n') {
      in.get();
      continue;
    }
    // Comment lines pass silently; any other line that is not empty draws one warning, even if it
    // starts with a space.
    if (c != '#') console() << "WARNING: Parameters for dot kernel are ignored." << std::endl;
    skip_rest_of_line(in);
  }
}

void kernel_dot::output(std::ostream& out) const { out << "type dot" << std::endl; }

double kernel_dot::calc(const svm_example& x, const svm_example& y) const {
  return dot_product(x, y);
}

void kernel_dot::calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                           double* out, dense_rows& dense) const {
  if (dense_values<dense_sum::dot>(
          dense, x, set, js, count, out, [](double s) { return s; },
          [](const svm_example& a, const svm_example& b) { return dot_product(a, b); }))
    return;
  // The sparse helper works on several rows, so a single row goes in as arrays of length one: &x,
  // &first and &out.
  const int first = 0;
  if (sparse_dot_rows(
          dense.sparse(), &x, 1, set, js, count, &first, &out, [](double s) { return s; },
          [](const svm_example& a, const svm_example& b) { return dot_product(a, b); }))
    return;
  kernel::calc_many(x, set, js, count, out, dense);
}

void kernel_dot::calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js,
                           int count, const int* first, double* const* outs,
                           dense_rows& dense) const {
  if (dense_rows_values<dense_sum::dot>(
          dense, xs, nx, set, js, count, first, outs, [](double s) { return s; },
          [](const svm_example& a, const svm_example& b) { return dot_product(a, b); }))
    return;
  if (sparse_dot_rows(
          dense.sparse(), xs, nx, set, js, count, first, outs, [](double s) { return s; },
          [](const svm_example& a, const svm_example& b) { return dot_product(a, b); }))
    return;
  kernel::calc_rows(xs, nx, set, js, count, first, outs, dense);
}

void kernel_lin_dot::calc_many(const svm_example& x, const example_set& set, const int* js,
                               int count, double* out, dense_rows& dense) const {
  // The lambda turns each raw sum into a kernel value: with a = 2 and b = 1, a sum of 3 becomes 7.
  const double a_ = a, b_ = b;
  if (dense_values<dense_sum::dot>(
          dense, x, set, js, count, out, [a_, b_](double s) { return s * a_ + b_; },
          [&](const svm_example& u, const svm_example& v) { return calc(u, v); }))
    return;
  const int first = 0;
  if (sparse_dot_rows(
          dense.sparse(), &x, 1, set, js, count, &first, &out,
          [a_, b_](double s) { return s * a_ + b_; },
          [&](const svm_example& u, const svm_example& v) { return calc(u, v); }))
    return;
  kernel::calc_many(x, set, js, count, out, dense);
}

void kernel_lin_dot::calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js,
                               int count, const int* first, double* const* outs,
                               dense_rows& dense) const {
  const double a_ = a, b_ = b;
  if (dense_rows_values<dense_sum::dot>(
          dense, xs, nx, set, js, count, first, outs, [a_, b_](double s) { return s * a_ + b_; },
          [&](const svm_example& u, const svm_example& v) { return calc(u, v); }))
    return;
  if (sparse_dot_rows(
          dense.sparse(), xs, nx, set, js, count, first, outs,
          [a_, b_](double s) { return s * a_ + b_; },
          [&](const svm_example& u, const svm_example& v) { return calc(u, v); }))
    return;
  kernel::calc_rows(xs, nx, set, js, count, first, outs, dense);
}

void kernel_lin_dot::input(std::istream& in) {
  // Resetting first keeps values from an earlier read out of this definition.
  a = 1.0;
  b = 0.0;
  read_coefficient_lines(in, a, b);
}

void kernel_lin_dot::output(std::ostream& out) const {
  write_coefficient_lines(out, "lin_dot", a, b);
}

double kernel_lin_dot::calc(const svm_example& x, const svm_example& y) const {
  // Keep this expression in the same form as in the batch lambdas, or single and batch values may
  // round differently.
  return dot_product(x, y) * a + b;
}

}  // namespace marlin
