/*
 * Walks pairs of sparse examples in ascending index order to form dot products and squared
 * distances, and supplies the base kernel's ways to fill rows. A derived kernel that overrides
 * calc alone gets working rows, since compute_row, calc_many and calc_rows all come down to calc,
 * one example at a time.
 */
#include "kernels/kernel.h"

#include <iostream>

#include "common/exceptions.h"
#include "kernels/bound_examples.h"
#include "kernels/sparse_walk.h"

namespace marlin {

double dot_product(const svm_example& x, const svm_example& y) {
  double sum = 0.0;
  int a = 0;
  int b = 0;
  // With {1: 2, 3: 4} and {3: 5, 7: 1} only index 3 matches, giving 4 * 5 = 20. Once either side
  // runs out, the values left have no partner and add nothing.
  while (a < x.length && b < y.length) {
    const int ia = x.att[a].index;
    const int ib = y.att[b].index;
    if (ia == ib) {
      sum += x.att[a].value * y.att[b].value;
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

double distance2(const svm_example& x, const svm_example& y) {
  double sum = 0.0;
  // Dense stretches with the same indices in both examples take a tight
  // loop; the sums are added in the same order as by the general walk.
  const int common = x.length < y.length ? x.length : y.length;
  const svm_attribute* xa = x.att;
  const svm_attribute* ya = y.att;
  int a = 0;
  // Four at a time while the four index pairs agree: fewer branches per
  // value, and the additions still go one by one in index order.
  for (; a + 4 <= common; a += 4) {
    // An XOR is 0 only for equal indices, so the OR is 0 only when all four pairs agree.
    const int differ = (xa[a].index ^ ya[a].index) | (xa[a + 1].index ^ ya[a + 1].index) |
                       (xa[a + 2].index ^ ya[a + 2].index) | (xa[a + 3].index ^ ya[a + 3].index);
    if (differ != 0) break;
    const double d0 = xa[a].value - ya[a].value;
    const double d1 = xa[a + 1].value - ya[a + 1].value;
    const double d2 = xa[a + 2].value - ya[a + 2].value;
    const double d3 = xa[a + 3].value - ya[a + 3].value;
    sum += d0 * d0;
    sum += d1 * d1;
    sum += d2 * d2;
    sum += d3 * d3;
  }
  // Takes the pairs the groups of four left: those before the first mismatch, or the last one to
  // three.
  while (a < common && x.att[a].index == y.att[a].index) {
    const double d = x.att[a].value - y.att[a].value;
    sum += d * d;
    ++a;
  }
  int b = a;
  while (a < x.length && b < y.length) {
    const int ia = x.att[a].index;
    const int ib = y.att[b].index;
    if (ia == ib) {
      const double d = x.att[a].value - y.att[b].value;
      sum += d * d;
      ++a;
      ++b;
    } else if (ia < ib) {
      sum += x.att[a].value * x.att[a].value;
      ++a;
    } else {
      sum += y.att[b].value * y.att[b].value;
      ++b;
    }
  }
  // One side has run out, so each value left on the other faces a 0 and adds its square: {0: 1, 2:
  // 3} against {0: 4} gives 9 + 9 = 18.
  for (; a < x.length; ++a) sum += x.att[a].value * x.att[a].value;
  for (; b < y.length; ++b) sum += y.att[b].value * y.att[b].value;
  return sum;
}

std::unique_ptr<kernel> kernel::clone() const { return std::unique_ptr<kernel>(new kernel(*this)); }

void kernel::input(std::istream&) {
  throw read_exception("ERROR: Attempt to read in abstract kernel.");
}

void kernel::output(std::ostream& out) const { out << "Abstract kernel" << std::endl; }

std::vector<double> kernel::per_example(const example_set&) const { return {}; }

double kernel::calc(const svm_example& x, const svm_example& y) const { return dot_product(x, y); }

void kernel::compute_row(const bound_examples& on, int i, int n, double* row) const {
  const example_set& set = *on.set();
  const svm_example x = set.get_example(i);
  for (int j = 0; j < n; ++j) {
    // Asks early for an example needed prefetch_distance steps later; the test keeps the lookahead
    // below n.
    if (j + prefetch_distance < n) prefetch_attributes(set.get_example(j + prefetch_distance));
    row[j] = calc(x, set.get_example(j));
  }
}

void kernel::row_by_calc_many(const bound_examples& on, int i, int n, double* row) const {
  const example_set& set = *on.set();
  calc_many(set.get_example(i), set, on.positions_to(n), n, row, on.dense());
}

void kernel::calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                       double* out, dense_rows&) const {
  for (int m = 0; m < count; ++m) {
    if (m + prefetch_distance < count)
      prefetch_attributes(set.get_example(js[m + prefetch_distance]));
    // Stored by example number, not by m: js = {5, 2} fills out[5] and out[2].
    out[js[m]] = calc(x, set.get_example(js[m]));
  }
}

void kernel::calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js,
                       int count, const int* first, double* const* outs, dense_rows& dense) const {
  // Only js is shifted, as outs[r] is indexed by example number: first[r] = 2 with count = 5
  // computes js[2] to js[4].
  for (int r = 0; r < nx; ++r)
    calc_many(xs[r], set, js + first[r], count - first[r], outs[r], dense);
}

std::ostream& operator<<(std::ostream& out, const kernel& k) {
  k.output(out);
  return out;
}

}  // namespace marlin
