#ifndef MARLIN_EXAMPLES_SET_POSITIONS_H
#define MARLIN_EXAMPLES_SET_POSITIONS_H

#include <cstddef>
#include <vector>

#include "examples/example_set.h"

namespace marlin {

// The positions (below the set's dimension) that at least one example of a
// set stores, ascending, and the rank of each: per-position sums and
// statistics then take one entry per position used, not per position.
class set_positions {
 public:
  explicit set_positions(const example_set& set);
  std::size_t size() const { return used.size(); }
  int position(std::size_t rank) const { return used[rank]; }
  // The rank of position p, or -1 when no example stores p.
  int rank(int p) const;

 private:
  std::vector<int> used;
};

}  // namespace marlin

#endif
