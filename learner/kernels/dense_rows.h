#ifndef MARLIN_KERNELS_DENSE_ROWS_H
#define MARLIN_KERNELS_DENSE_ROWS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "examples/example_set.h"
#include "kernels/built_once.h"
#include "kernels/sparse_rows.h"

namespace marlin {

// Rows computed together at most (the xs of one pass over the examples).
constexpr int dense_batch = 8;

// A dense copy of the attributes of the set a kernel is bound to, for the
// kernels whose values are sums over coordinates in index order (distance,
// dot product). A missing value is stored as 0: its term of a distance is
// (0 - 0)^2 = 0, of a dot product x * 0, and adding a zero leaves a sum of
// finite terms unchanged to the bit, so the sums are those of the sparse
// walk. Dot products also need every value finite (Inf * 0 is NaN), which
// `all_finite` tells.
//
// Layout: panels of four examples, coordinate by coordinate, the four
// values of a coordinate side by side: examples 4p .. 4p + 3 take panel p,
// value k of example j sits at panel(j / 4)[4 * k + j % 4]. One load then
// holds one coordinate of four examples, the terms of four sums, with no
// shuffling; a kernel row walks the panels in order.
//
// Kept only for sets stored densely enough that the copy is no larger than
// their records. The copy follows the exchanges of the bound set
// (`swapped`) by moving values; each position also remembers the attribute
// array of its record, so an exchange the copy was not told of is noticed
// and never read wrongly.
//
// Threads: `ready` and `densify` may be called from several threads at once
// (the copy is built once, under a lock; each thread densifies into its own
// scratch); reset and swapped only while no row is being computed.
class dense_rows {
 public:
  static constexpr int lanes = 4;

  // Forgets the copy; the next `ready` builds it anew.
  void reset();
  // Whether rows of `set` can be read here, building the copy on first use.
  bool ready(const example_set& set);
  // The bound set has just exchanged examples i and j.
  void swapped(int i, int j);
  // Whether example j of `set` is the one the copy holds at j.
  bool holds(const example_set& set, int j) const {
    return j >= 0 && j < static_cast<int>(origin.size()) && set.get_example(j).att == origin[j];
  }
  // The first value of example j; its value k is at [lanes * k].
  const double* column(int j) const {
    return values.data() + static_cast<std::size_t>(j / lanes) * lanes * w + j % lanes;
  }
  const double* panel(int p) const {
    return values.data() + static_cast<std::size_t>(p) * lanes * w;
  }
  // x as a dense row of `width` values in scratch place `place` (< dense_batch)
  // of the calling thread, valid until that place is used again, or null when x stores a
  // coordinate beyond the width. `finite` tells whether every value of x is.
  const double* densify(const svm_example& x, int place, bool* finite);
  int width() const { return w; }
  bool all_finite() const { return finite; }
  // The same set by rank, for the sets too sparse for the panels; built
  // only when asked for, reset and exchanged with the panels.
  sparse_rows& sparse() { return sparse_copy; }

 private:
  void build(const example_set& set);

  const example_set* source = nullptr;
  built_once built;
  bool usable = false;
  bool finite = true;
  int w = 0;
  std::vector<double> values;                // panels, lanes * w values each
  std::vector<const svm_attribute*> origin;  // position -> attribute array it copies
  sparse_rows sparse_copy;
};

}  // namespace marlin

#endif
