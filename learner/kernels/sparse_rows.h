#ifndef MARLIN_KERNELS_SPARSE_ROWS_H
#define MARLIN_KERNELS_SPARSE_ROWS_H

#include <cstdint>
#include <vector>

#include "examples/example_set.h"
#include "kernels/built_once.h"

namespace marlin {

// The bound set's stored values by rank, for the dot products of sets too
// sparse for the dense panels: each position the set uses has a rank (its
// place among them), and each stored value of an example the rank of its
// position. A row example x is scattered once into a work vector indexed by
// rank; its product with example y is then a walk over y's stored values
// alone, sum_k x[rank_k] * y_k in y's index order. The terms y's positions
// add where x has none are x * 0 = 0 (finite values: `all_finite`), and
// adding a zero to a sum that starts at +0 leaves it unchanged to the bit,
// so each sum is the sparse walk's.
//
// Costs 4 bytes per stored value and per position used (and, while it is
// built, the ranks of the positions used), and a work vector
// of one double per position used for each thread; nothing per position of
// the dimension. Follows the exchanges of the bound set as dense_rows does.
class sparse_rows {
 public:
  void reset();
  // Whether products with `set` can be computed here, building on first use.
  bool ready(const example_set& set);
  void swapped(int i, int j);
  bool holds(const example_set& set, int j) const {
    return j >= 0 && j < static_cast<int>(origin.size()) && set.get_example(j).att == origin[j];
  }
  // The ranks of example j's stored values, in their order.
  const int* ranks(int j) const { return rank_of_value.data() + first_value[j]; }
  bool all_finite() const { return finite; }
  // Rows scattered at once at most, and how many the set allows: several
  // only where their work vectors together stay within 512 kB a thread, so
  // that they stay in a core's cache and add little to the memory of a run.
  static constexpr int max_places = 4;
  int places() const { return used.size() <= (std::size_t{1} << 14) ? max_places : 1; }
  // x by rank in place `place` (< places()) of the calling thread's work
  // vector (zero elsewhere); the positions the set does not use are left
  // out. Call `clear` after use.
  const double* scatter(const svm_example& x, int place);
  void clear(const svm_example& x, int place);

 private:
  void build(const example_set& set);
  // By bisection: the table of ranks serves the build alone.
  int rank(int position) const;

  const example_set* source = nullptr;
  built_once built;
  bool finite = true;
  std::vector<int> used;                     // positions, ascending
  std::vector<std::int64_t> first_value;     // example -> its first entry below
  std::vector<int> rank_of_value;            // the rank of each stored value
  std::vector<const svm_attribute*> origin;  // example -> attribute array it maps
};

}  // namespace marlin

#endif
