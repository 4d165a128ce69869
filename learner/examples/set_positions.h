#ifndef MARLIN_EXAMPLES_SET_POSITIONS_H
#define MARLIN_EXAMPLES_SET_POSITIONS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "examples/example_set.h"

namespace marlin {

// The positions (below the set's dimension) that at least one example of a
// set stores, ascending, and the rank of each: per-position sums and
// statistics then take one entry per position used, not per position.
// Ranks are found by hashing, so a lookup costs about one memory access;
// the table takes a few ints per position used. A set whose dimension is
// small beside what it stores keeps a rank per position instead: no
// hashing, and still memory in proportion to the values.
class set_positions {
 public:
  explicit set_positions(const example_set& set);
  std::size_t size() const { return used.size(); }
  int position(std::size_t rank) const { return used[rank]; }
  // Every position used, ascending.
  const std::vector<int>& all() const { return used; }
  // The rank of position p, or -1 when no example stores p.
  int rank(int p) const {
    if (!direct.empty()) return p >= 0 && p < static_cast<int>(direct.size()) ? direct[p] : -1;
    for (std::size_t s = slot_of(p);; s = (s + 1) & mask) {
      if (table[s].position == p) return table[s].rank;
      if (table[s].position < 0) return -1;
    }
  }

 private:
  struct entry {
    int position;  // -1: empty
    int rank;
  };
  std::size_t slot_of(int p) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(p) * 0x9E3779B97F4A7C15ull) >>
                                    shift);
  }
  void insert(int p);
  void grow();
  void rank_directly(const example_set& set);

  std::vector<int> used;
  std::vector<int> direct;  // rank by position, -1 where unused; or empty
  std::vector<entry> table;
  std::size_t mask = 0;
  int shift = 64;
  std::size_t filled = 0;
};

}  // namespace marlin

#endif
