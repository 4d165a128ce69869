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

// outs[r][js[m]] = finish(x_r . example js[m]) for first[r] <= m < count,
// r < nx, each x scattered once; an example the copy does not hold gets
// sparse(x, example). False, with nothing written, when the copy cannot
// serve `set` or its values are not all finite.
template <class Finish, class Sparse>
bool sparse_dot_rows(sparse_rows& copy, const svm_example* xs, int nx, const example_set& set,
                     const int* js, int count, const int* first, double* const* outs, Finish finish,
                     Sparse sparse) {
  if (!copy.ready(set) || !copy.all_finite()) return false;
  for (int r = 0; r < nx; ++r) {
    const double* x = copy.scatter(xs[r]);
    for (int m = first[r] > 0 ? first[r] : 0; m < count; ++m) {
      if (m + prefetch_distance < count)
        prefetch_attributes(set.get_example(js[m + prefetch_distance]));
      const int j = js[m];
      const svm_example y = set.get_example(j);
      outs[r][j] =
          copy.holds(set, j) ? finish(scattered_dot(x, y, copy.ranks(j))) : sparse(xs[r], y);
    }
    copy.clear(xs[r]);
  }
  return true;
}

}  // namespace marlin

#endif
