#ifndef MARLIN_KERNELS_DENSE_SUMS_H
#define MARLIN_KERNELS_DENSE_SUMS_H

#include <algorithm>

#include "examples/example_set.h"
#include "kernels/dense_rows.h"

enum class dense_sum { distance2, dot };

// Whether this processor takes the eight-row form below (AVX2).
bool dense_sums_wide();
// Eight sums side by side; w is a multiple of four (the padded width).
template <dense_sum Sum>
void dense_sums_eight(const double* x, const double* const y[8], int w, double out[8]);

// Sums over dense rows of w values, each adding its terms in index order
// one by one, as the sparse walks do: sum_k (x_k - y_k)^2 and sum_k x_k y_k.
// The four-row forms run four such sums side by side.

inline double dense_distance2(const double* x, const double* y, int w) {
  double s = 0.0;
  for (int k = 0; k < w; ++k) {
    const double d = x[k] - y[k];
    s += d * d;
  }
  return s;
}

inline void dense_distance2_four(const double* x, const double* const y[4], int w,
                                 double out[4]) {
  const double* y0 = y[0];
  const double* y1 = y[1];
  const double* y2 = y[2];
  const double* y3 = y[3];
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int k = 0; k < w; ++k) {
    const double v = x[k];
    const double d0 = v - y0[k];
    const double d1 = v - y1[k];
    const double d2 = v - y2[k];
    const double d3 = v - y3[k];
    s0 += d0 * d0;
    s1 += d1 * d1;
    s2 += d2 * d2;
    s3 += d3 * d3;
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

inline double dense_dot(const double* x, const double* y, int w) {
  double s = 0.0;
  for (int k = 0; k < w; ++k) s += x[k] * y[k];
  return s;
}

inline void dense_dot_four(const double* x, const double* const y[4], int w, double out[4]) {
  const double* y0 = y[0];
  const double* y1 = y[1];
  const double* y2 = y[2];
  const double* y3 = y[3];
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int k = 0; k < w; ++k) {
    const double v = x[k];
    s0 += v * y0[k];
    s1 += v * y1[k];
    s2 += v * y2[k];
    s3 += v * y3[k];
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}


// outs[r][js[m]] = finish(sum(xs[r], example js[m])) for first[r] <= m <
// count, r < nx <= dense_batch, from the dense rows: eight or four examples
// at a time, each group of examples read once for all the xs. An example
// the copy does not hold gets sparse(x, example). False, with nothing
// written, when the rows cannot serve every x (dot products also need
// finite values).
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
  const auto one = [&](int r, int j) {
    const double* y = dense.row(set, j);
    if (!y) return sparse(xs[r], set.get_example(j));
    return finish(Sum == dense_sum::dot ? dense_dot(xd[r], y, w) : dense_distance2(xd[r], y, w));
  };
  // Examples m .. m + size - 1 for every x: together where an x takes the
  // whole group, one by one where it starts inside it.
  const auto group = [&](int m, int size) {
    const double* y[8];
    bool all = true;
    for (int t = 0; t < size; ++t) {
      y[t] = dense.row(set, js[m + t]);
      all = all && y[t];
    }
    for (int r = 0; r < nx; ++r) {
      double* out = outs[r];
      if (!all || first[r] > m) {
        for (int t = std::max(0, first[r] - m); t < size; ++t) out[js[m + t]] = one(r, js[m + t]);
        continue;
      }
      double d[8];
      if (size == 8)
        dense_sums_eight<Sum>(xd[r], y, dense.padded_width(), d);
      else if (Sum == dense_sum::dot)
        dense_dot_four(xd[r], y, w, d);
      else
        dense_distance2_four(xd[r], y, w, d);
      for (int t = 0; t < size; ++t) out[js[m + t]] = finish(d[t]);
    }
  };
  int lowest = count;
  for (int r = 0; r < nx; ++r) lowest = std::min(lowest, std::max(first[r], 0));
  int m = lowest;
  if (dense_sums_wide())
    for (; m + 8 <= count; m += 8) group(m, 8);
  for (; m + 4 <= count; m += 4) group(m, 4);
  for (; m < count; ++m)
    for (int r = 0; r < nx; ++r)
      if (m >= first[r]) outs[r][js[m]] = one(r, js[m]);
  return true;
}

// The same for one x and every m < count.
template <dense_sum Sum, class Finish, class Sparse>
bool dense_values(dense_rows& dense, const svm_example& x, const example_set& set, const int* js,
                  int count, double* out, Finish finish, Sparse sparse) {
  const int first = 0;
  return dense_rows_values<Sum>(dense, &x, 1, set, js, count, &first, &out, finish, sparse);
}

#endif
