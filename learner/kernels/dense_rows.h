#ifndef MARLIN_KERNELS_DENSE_ROWS_H
#define MARLIN_KERNELS_DENSE_ROWS_H

#include <cstdint>
#include <vector>

#include "examples/example_set.h"

// A dense copy of the attributes of the set a kernel is bound to, for the
// kernels whose values are sums over coordinates in index order (distance,
// dot product). A missing value is stored as 0: its term of a distance is
// (0 - 0)^2 = 0, of a dot product x * 0, and adding a zero leaves a sum of
// finite terms unchanged to the bit, so the sums are those of the sparse
// walk. Dot products also need every value finite (Inf * 0 is NaN), which
// `all_finite` tells.
//
// Rows are half the bytes of the sparse records and have no indices to
// compare, which is what a kernel row is bound by: memory traffic. Kept
// only for sets stored densely enough that the copy is no larger than
// their records.
//
// The copy follows the exchanges of the bound set (`swapped`) by a table of
// positions; each row also remembers the attribute array of its record, so
// an exchange the copy was not told of is noticed and never read wrongly.
// Rows computed together at most (the xs of one pass over the examples).
constexpr int dense_batch = 8;

class dense_rows {
 public:
  // Forgets the copy; the next `ready` builds it anew.
  void reset();
  // Whether rows of `set` can be read here, building the copy on first use.
  bool ready(const example_set& set);
  // The bound set has just exchanged examples i and j.
  void swapped(int i, int j);
  // Example j of `set` as a dense row of `width` values, or null when the
  // copy does not hold it.
  const double* row(const example_set& set, int j) const {
    if (j < 0 || j >= static_cast<int>(slot_of.size())) return nullptr;
    const int s = slot_of[j];
    return set.get_example(j).att == origin[s] ? values.data() + static_cast<std::size_t>(s) * w4
                                               : nullptr;
  }
  // x as a dense row (padded as the rows) in scratch space (valid until the next call), or null
  // when x stores a coordinate beyond the width. `finite` is set to whether
  // every value of x is finite.
  // Each of the dense_batch places holds one x.
  const double* densify(const svm_example& x, int place, bool* finite);
  int width() const { return w; }
  // Rows are stored w4 apart, w4 the width rounded up to four, the values
  // beyond the width 0.
  int padded_width() const { return w4; }
  bool all_finite() const { return finite; }

 private:
  const example_set* source = nullptr;
  bool built = false;
  bool usable = false;
  bool finite = true;
  int w = 0;
  int w4 = 0;
  std::vector<double> values;        // slot by slot, w values each
  std::vector<int> slot_of;          // position in the set -> slot
  std::vector<const svm_attribute*> origin;  // slot -> attribute array it copies
  std::vector<double> scratch;
};

#endif
