#ifndef MARLIN_KERNELS_SPARSE_WALK_H
#define MARLIN_KERNELS_SPARSE_WALK_H

#include <cmath>
#include <cstddef>

#include "examples/example_set.h"
#include "kernels/kernel.h"

namespace marlin {

// Rows are memory-bound: fetching the attributes of an example a few
// examples ahead hides much of the memory latency.
constexpr int prefetch_distance = 8;

inline void prefetch_attributes(const svm_example& e) {
  const char* first = reinterpret_cast<const char*>(e.att);
  const std::size_t bytes = static_cast<std::size_t>(e.length) * sizeof(svm_attribute);
  for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(first + offset);
}

// Calls visit(d) with d = x_k - y_k for every coordinate k stored in x or
// in y (a missing value counts as 0), in ascending index order. Returns the
// number of such present coordinates.
template <class Visit>
int for_each_present(const svm_example& x, const svm_example& y, Visit visit) {
  int a = 0;
  int b = 0;
  int present = 0;
  while (a < x.length || b < y.length) {
    if (b >= y.length || (a < x.length && x.att[a].index < y.att[b].index)) {
      visit(x.att[a].value - 0.0);
      ++a;
    } else if (a >= x.length || y.att[b].index < x.att[a].index) {
      visit(0.0 - y.att[b].value);
      ++b;
    } else {
      visit(x.att[a].value - y.att[b].value);
      ++a;
      ++b;
    }
    ++present;
  }
  return present;
}

// distance2(x, y[m]) for m = 0 .. 3, written to out[m]. When the four
// examples store exactly the indices of x, the four sums run side by side,
// each adding its terms in index order as distance2 does; otherwise each is
// distance2 itself. Either way out[m] is the double distance2 gives.
inline void distance2_four(const svm_example& x, const svm_example* const y[4], double out[4]) {
  const int n = x.length;
  bool aligned = y[0]->length == n && y[1]->length == n && y[2]->length == n && y[3]->length == n;
  if (aligned) {
    const svm_attribute* xa = x.att;
    const svm_attribute* a0 = y[0]->att;
    const svm_attribute* a1 = y[1]->att;
    const svm_attribute* a2 = y[2]->att;
    const svm_attribute* a3 = y[3]->att;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int differ = 0;
    for (int k = 0; k < n; ++k) {
      const int ix = xa[k].index;
      differ |= (a0[k].index ^ ix) | (a1[k].index ^ ix) | (a2[k].index ^ ix) | (a3[k].index ^ ix);
      const double v = xa[k].value;
      const double d0 = v - a0[k].value;
      const double d1 = v - a1[k].value;
      const double d2 = v - a2[k].value;
      const double d3 = v - a3[k].value;
      s0 += d0 * d0;
      s1 += d1 * d1;
      s2 += d2 * d2;
      s3 += d3 * d3;
    }
    if (differ == 0) {
      out[0] = s0;
      out[1] = s1;
      out[2] = s2;
      out[3] = s3;
      return;
    }
  }
  for (int m = 0; m < 4; ++m) out[m] = distance2(x, *y[m]);
}

// out[js[m]] = exp(distance2(x, example js[m]) * (-gamma)) for m < count:
// the radial kernel's calc, four examples at a time.
inline void radial_values(double gamma, const svm_example& x, const example_set& set, const int* js,
                          int count, double* out) {
  int m = 0;
  for (; m + 4 <= count; m += 4) {
    for (int t = m + prefetch_distance; t < m + prefetch_distance + 4 && t < count; ++t)
      prefetch_attributes(set.get_example(js[t]));
    svm_example e[4] = {set.get_example(js[m]), set.get_example(js[m + 1]),
                        set.get_example(js[m + 2]), set.get_example(js[m + 3])};
    const svm_example* const y[4] = {&e[0], &e[1], &e[2], &e[3]};
    double d[4];
    distance2_four(x, y, d);
    for (int t = 0; t < 4; ++t) out[js[m + t]] = std::exp(d[t] * (-gamma));
  }
  for (; m < count; ++m) {
    const svm_example e = set.get_example(js[m]);
    out[js[m]] = std::exp(distance2(x, e) * (-gamma));
  }
}

}  // namespace marlin

#endif
