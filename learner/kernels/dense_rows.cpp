/*
 * Builds a four-lane panel copy of the bound set on the first ready call and keeps it in step with
 * exchanges. ready has to succeed before panels are read, and densify lays out the other example
 * at the same width, so both can be summed coordinate by coordinate.
 */
#include "kernels/dense_rows.h"

#include <algorithm>
#include <cmath>

namespace marlin {

namespace {
// The dense xs of the calling thread: dense_batch places of the width.
thread_local std::vector<double> scratch;
}  // namespace

void dense_rows::reset() {
  built.forget();
  sparse_copy.reset();
  source = nullptr;
  usable = false;
  values = {};
  origin = {};
}

bool dense_rows::ready(const example_set& set) {
  built.ensure([&] { build(set); });
  // A refused copy stays refused until reset, and a set at another address gets false.
  return usable && &set == source;
}

void dense_rows::build(const example_set& set) {
  source = &set;
  const int n = set.size();
  std::int64_t stored = 0;
  int width = 0;
  for (int j = 0; j < n; ++j) {
    const svm_example e = set.get_example(j);
    stored += e.length;
    if (e.length > 0) width = std::max(width, e.att[e.length - 1].index + 1);
  }
  // No larger than the records it copies (16 bytes per stored value).
  usable = n > 0 && width > 0 && static_cast<std::int64_t>(n) * width <= 2 * stored;
  if (!usable) return;
  w = width;
  // Rounded up to whole panels: 5 examples take (5 + 3) / 4 = 2, and the unused lanes stay 0.
  const std::size_t panels = (static_cast<std::size_t>(n) + lanes - 1) / lanes;
  values.assign(panels * lanes * w, 0.0);
  origin.resize(n);
  finite = true;
  for (int j = 0; j < n; ++j) {
    const svm_example e = set.get_example(j);
    double* c = values.data() + static_cast<std::size_t>(j / lanes) * lanes * w + j % lanes;
    for (int a = 0; a < e.length; ++a) {
      c[static_cast<std::size_t>(lanes) * e.att[a].index] = e.att[a].value;
      finite = finite && std::isfinite(e.att[a].value);
    }
    origin[j] = e.att;
  }
}

void dense_rows::swapped(int i, int j) {
  // Stands before the usable test because the sparse copy serves sets whose panels were refused.
  sparse_copy.swapped(i, j);
  if (!usable) return;
  const int n = static_cast<int>(origin.size());
  if (i < 0 || j < 0 || i >= n || j >= n || i == j) return;
  double* a = values.data() + static_cast<std::size_t>(i / lanes) * lanes * w + i % lanes;
  double* b = values.data() + static_cast<std::size_t>(j / lanes) * lanes * w + j % lanes;
  for (int k = 0; k < w; ++k) std::swap(a[lanes * k], b[lanes * k]);
  std::swap(origin[i], origin[j]);
}

const double* dense_rows::densify(const svm_example& x, int place, bool* all) {
  if (x.length > 0 && x.att[x.length - 1].index >= w) return nullptr;
  const std::size_t places = static_cast<std::size_t>(dense_batch) * w;
  // Sized for all places at once, so filling a later place at this width does not move rows
  // already handed out.
  if (scratch.size() < places) scratch.resize(places);
  double* d = scratch.data() + static_cast<std::size_t>(place) * w;
  std::fill(d, d + w, 0.0);
  bool f = true;
  for (int a = 0; a < x.length; ++a) {
    d[x.att[a].index] = x.att[a].value;
    f = f && std::isfinite(x.att[a].value);
  }
  *all = f;
  return d;
}

}  // namespace marlin
