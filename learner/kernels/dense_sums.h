#ifndef MARLIN_KERNELS_DENSE_SUMS_H
#define MARLIN_KERNELS_DENSE_SUMS_H

#include <algorithm>

#include "examples/example_set.h"
#include "kernels/dense_rows.h"

namespace marlin {

// Sums over the dense rows of a dense_rows copy, each adding its terms in
// index order one by one, as the sparse walks do: sum_k (x_k - y_k)^2 and
// sum_k x_k y_k. Forms that run several sums side by side still give each
// sum exactly its own additions in its own order.

enum class dense_sum { distance2, dot };

template <dense_sum Sum>
inline double dense_term(double x, double y) {
  if constexpr (Sum == dense_sum::dot) {
    return x * y;
  } else {
    const double d = x - y;
    return d * d;
  }
}

// One sum: y is a column of the copy (stride dense_rows::lanes).
template <dense_sum Sum>
inline double dense_one(const double* x, const double* y, int w) {
  double s = 0.0;
  for (int k = 0; k < w; ++k) s += dense_term<Sum>(x[k], y[dense_rows::lanes * k]);
  return s;
}

// Four sums against any four columns.
template <dense_sum Sum>
inline void dense_four(const double* x, const double* const y[4], int w, double out[4]) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int k = 0; k < w; ++k) {
    const double v = x[k];
    const int at = dense_rows::lanes * k;
    s0 += dense_term<Sum>(v, y[0][at]);
    s1 += dense_term<Sum>(v, y[1][at]);
    s2 += dense_term<Sum>(v, y[2][at]);
    s3 += dense_term<Sum>(v, y[3][at]);
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

// Eight sums against two whole panels, lane by lane (vector code where the
// processor has it).
template <dense_sum Sum>
void dense_two_panels(const double* x, const double* p0, const double* p1, int w, double out[8]);

// outs[r][js[m]] = finish(sum(xs[r], example js[m])) for first[r] <= m <
// count, r < nx <= dense_batch, from the dense copy: a stretch of eight
// examples that fills two panels is read once for all the xs and summed
// lane by lane; other examples four or one at a time. An example the copy
// does not hold gets sparse(x, example). False, with nothing written, when
// the copy cannot serve every x (dot products also need finite values).
template <dense_sum Sum, class Finish, class Sparse>
bool dense_rows_values(dense_rows& dense, const svm_example* xs, int nx, const example_set& set,
                       const int* js, int count, const int* first, double* const* outs,
                       Finish finish, Sparse sparse) {
  if (nx <= 0 || nx > dense_batch || !dense.ready(set)) return false;
  const double* xd[dense_batch];
  for (int r = 0; r < nx; ++r) {
    bool finite = true;
    xd[r] = dense.densify(xs[r], r, &finite);
    if (!xd[r]) return false;
    if (Sum == dense_sum::dot && !(finite && dense.all_finite())) return false;
  }
  const int w = dense.width();
  constexpr int lanes = dense_rows::lanes;
  const auto one = [&](int r, int j) {
    if (!dense.holds(set, j)) return sparse(xs[r], set.get_example(j));
    return finish(dense_one<Sum>(xd[r], dense.column(j), w));
  };
  // Whether js[m .. m + 7] are two whole panels the copy holds.
  const auto two_panels = [&](int m) {
    if (m + 2 * lanes > count || js[m] % lanes != 0) return false;
    for (int t = 0; t < 2 * lanes; ++t)
      if (js[m + t] != js[m] + t || !dense.holds(set, js[m + t])) return false;
    return true;
  };
  int lowest = count;
  for (int r = 0; r < nx; ++r) lowest = std::min(lowest, std::max(first[r], 0));
  int m = lowest;
  while (m < count) {
    int size = 1;
    if (two_panels(m)) {
      size = 2 * lanes;
      const int p = js[m] / lanes;
      for (int r = 0; r < nx; ++r) {
        if (first[r] > m) continue;
        double d[2 * lanes];
        dense_two_panels<Sum>(xd[r], dense.panel(p), dense.panel(p + 1), w, d);
        for (int t = 0; t < size; ++t) outs[r][js[m + t]] = finish(d[t]);
      }
    } else if (m + lanes <= count && !(js[m] % lanes != 0 && js[m + 1] == js[m] + 1)) {
      // Four examples from anywhere (a list of support vectors, say); a
      // stretch that starts inside a panel goes one by one to its end.
      size = lanes;
      const double* y[lanes];
      bool held = true;
      for (int t = 0; t < lanes; ++t) {
        held = held && dense.holds(set, js[m + t]);
        y[t] = dense.column(js[m + t]);
      }
      for (int r = 0; r < nx && held; ++r) {
        if (first[r] > m) continue;
        double d[lanes];
        dense_four<Sum>(xd[r], y, w, d);
        for (int t = 0; t < size; ++t) outs[r][js[m + t]] = finish(d[t]);
      }
      if (!held) size = 1;
    }
    // What the forms above did not take: one by one.
    for (int t = 0; t < size; ++t) {
      for (int r = 0; r < nx; ++r) {
        const bool taken = size > 1 && first[r] <= m;
        if (!taken && m + t >= first[r]) outs[r][js[m + t]] = one(r, js[m + t]);
      }
    }
    m += size;
  }
  return true;
}

// The same for one x and every m < count.
template <dense_sum Sum, class Finish, class Sparse>
bool dense_values(dense_rows& dense, const svm_example& x, const example_set& set, const int* js,
                  int count, double* out, Finish finish, Sparse sparse) {
  const int first = 0;
  return dense_rows_values<Sum>(dense, &x, 1, set, js, count, &first, &out, finish, sparse);
}

}  // namespace marlin

#endif
