#ifndef MARLIN_KERNELS_SPARSE_WALK_H
#define MARLIN_KERNELS_SPARSE_WALK_H

#include "examples/example_set.h"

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

#endif
