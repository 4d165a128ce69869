#ifndef MARLIN_KERNELS_DENSE_SUMS_H
#define MARLIN_KERNELS_DENSE_SUMS_H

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


// out[js[m]] = finish(sum(x, example js[m])) for m < count from the dense
// rows, four at a time; an example the copy does not hold gets
// sparse(example). False, with nothing written, when the rows cannot serve
// x (dot products also need finite values).
template <dense_sum Sum, class Finish, class Sparse>
bool dense_values(dense_rows& dense, const svm_example& x, const example_set& set, const int* js,
                  int count, double* out, Finish finish, Sparse sparse) {
  if (!dense.ready(set)) return false;
  bool x_finite = true;
  const double* xd = dense.densify(x, &x_finite);
  if (!xd) return false;
  if (Sum == dense_sum::dot && !(x_finite && dense.all_finite())) return false;
  const int w = dense.width();
  auto one = [&](int j) {
    const double* r = dense.row(set, j);
    if (!r) return sparse(set.get_example(j));
    return finish(Sum == dense_sum::dot ? dense_dot(xd, r, w) : dense_distance2(xd, r, w));
  };
  int m = 0;
  if (dense_sums_wide()) {
    for (; m + 8 <= count; m += 8) {
      const double* y[8];
      bool all = true;
      for (int t = 0; t < 8; ++t) {
        y[t] = dense.row(set, js[m + t]);
        all = all && y[t];
      }
      if (!all) {
        for (int t = 0; t < 8; ++t) out[js[m + t]] = one(js[m + t]);
        continue;
      }
      double d[8];
      dense_sums_eight<Sum>(xd, y, dense.padded_width(), d);
      for (int t = 0; t < 8; ++t) out[js[m + t]] = finish(d[t]);
    }
  }
  for (; m + 4 <= count; m += 4) {
    const double* const y[4] = {dense.row(set, js[m]), dense.row(set, js[m + 1]),
                                dense.row(set, js[m + 2]), dense.row(set, js[m + 3])};
    if (!(y[0] && y[1] && y[2] && y[3])) {
      for (int t = 0; t < 4; ++t) out[js[m + t]] = one(js[m + t]);
      continue;
    }
    double d[4];
    if (Sum == dense_sum::dot)
      dense_dot_four(xd, y, w, d);
    else
      dense_distance2_four(xd, y, w, d);
    for (int t = 0; t < 4; ++t) out[js[m + t]] = finish(d[t]);
  }
  for (; m < count; ++m) out[js[m]] = one(js[m]);
  return true;
}

#endif
