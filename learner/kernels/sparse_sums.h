#ifndef MARLIN_KERNELS_SPARSE_SUMS_H
#define MARLIN_KERNELS_SPARSE_SUMS_H

#include "examples/example_set.h"
#include "kernels/sparse_rows.h"
#include "kernels/sparse_walk.h"

namespace marlin {

// sum_k x[rank_k] * y_k over y's stored values in index order: the dot
// product of the scattered x with y (see sparse_rows).
inline double scattered_dot(const double* x, const svm_example& y, const int* ranks) {
  double s = 0.0;
  for (int k = 0; k < y.length; ++k) s += x[ranks[k]] * y.att[k].value;
  return s;
}

// The four products of four scattered xs with y, side by side: each sum
// still adds its own terms in y's index order.
inline void scattered_dot_four(const double* const x[4], const svm_example& y, const int* ranks,
                               double out[4]) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int k = 0; k < y.length; ++k) {
    const int r = ranks[k];
    const double v = y.att[k].value;
    s0 += x[0][r] * v;
    s1 += x[1][r] * v;
    s2 += x[2][r] * v;
    s3 += x[3][r] * v;
  }
  out[0] = s0;
  out[1] = s1;
  out[2] = s2;
  out[3] = s3;
}

// outs[r][js[m]] = finish(x_r . example js[m]) for first[r] <= m < count,
// r < nx: the xs scattered a few at a time (sparse_rows::places), each
// stretch of examples walked once for all of them; an example the copy
// does not hold gets sparse(x, example). False, with nothing written, when
// the copy cannot serve `set` or its values are not all finite.
template <class Finish, class Sparse>
bool sparse_dot_rows(sparse_rows& copy, const svm_example* xs, int nx, const example_set& set,
                     const int* js, int count, const int* first, double* const* outs, Finish finish,
                     Sparse sparse) {
  if (!copy.ready(set) || !copy.all_finite()) return false;
  const int places = copy.places();
  for (int r0 = 0; r0 < nx; r0 += places) {
    const int b = nx - r0 < places ? nx - r0 : places;
    const double* x[sparse_rows::max_places];
    int lowest = count;
    int highest = 0;
    for (int t = 0; t < b; ++t) {
      x[t] = copy.scatter(xs[r0 + t], t);
      const int from = first[r0 + t] > 0 ? first[r0 + t] : 0;
      lowest = from < lowest ? from : lowest;
      highest = from > highest ? from : highest;
    }
    for (int m = lowest; m < count; ++m) {
      if (m + prefetch_distance < count)
        prefetch_attributes(set.get_example(js[m + prefetch_distance]));
      const int j = js[m];
      const svm_example y = set.get_example(j);
      const bool held = copy.holds(set, j);
      if (held && b == 4 && m >= highest) {
        double d[4];
        scattered_dot_four(x, y, copy.ranks(j), d);
        for (int t = 0; t < 4; ++t) outs[r0 + t][j] = finish(d[t]);
        continue;
      }
      for (int t = 0; t < b; ++t) {
        if (m < first[r0 + t]) continue;
        outs[r0 + t][j] =
            held ? finish(scattered_dot(x[t], y, copy.ranks(j))) : sparse(xs[r0 + t], y);
      }
    }
    for (int t = 0; t < b; ++t) copy.clear(xs[r0 + t], t);
  }
  return true;
}

}  // namespace marlin

#endif
