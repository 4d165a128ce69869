/*
 * Collects the distinct positions a set stores and numbers them in ascending order. The
 * constructor picks one of two layouts, an array indexed by position or a hash table with linear
 * probing, and rank() tells them apart by whether `direct` is empty. In the table, ranks are
 * filled in only after all positions are known and sorted.
 */
#include "examples/set_positions.h"

#include <algorithm>

namespace marlin {

set_positions::set_positions(const example_set& set) {
  long long stored = 0;
  for (int i = 0; i < set.capacity(); ++i) stored += set.get_example(i).length;
  // With 1000 stored values, dimensions up to 6096 take the array. Dimension 0 must not: `direct`
  // would stay empty and rank() would probe an empty table.
  if (set.dim() > 0 && set.dim() <= 2 * stored + 4096) {
    rank_directly(set);
    return;
  }
  table.assign(16, entry{-1, -1});
  mask = table.size() - 1;
  shift = 64 - 4;
  for (int i = 0; i < set.capacity(); ++i) {
    const svm_example e = set.get_example(i);
    for (int k = 0; k < e.length; ++k) {
      if (e.att[k].index >= 0 && e.att[k].index < set.dim()) insert(e.att[k].index);
    }
  }
  used.reserve(filled);
  for (const entry& t : table) {
    if (t.position >= 0) used.push_back(t.position);
  }
  std::sort(used.begin(), used.end());
  for (std::size_t c = 0; c < used.size(); ++c) {
    std::size_t s = slot_of(used[c]);
    while (table[s].position != used[c]) s = (s + 1) & mask;
    table[s].rank = static_cast<int>(c);
  }
}

void set_positions::rank_directly(const example_set& set) {
  direct.assign(static_cast<std::size_t>(set.dim()), -1);
  for (int i = 0; i < set.capacity(); ++i) {
    const svm_example e = set.get_example(i);
    for (int k = 0; k < e.length; ++k) {
      if (e.att[k].index >= 0 && e.att[k].index < set.dim()) direct[e.att[k].index] = 0;
    }
  }
  for (int p = 0; p < set.dim(); ++p) {
    if (direct[p] < 0) continue;
    direct[p] = static_cast<int>(used.size());
    used.push_back(p);
  }
}

void set_positions::insert(int p) {
  std::size_t s = slot_of(p);
  while (table[s].position >= 0) {
    if (table[s].position == p) return;
    s = (s + 1) & mask;
  }
  table[s].position = p;
  // At most half full, so that a probe ends soon.
  if (++filled * 2 > table.size()) grow();
}

void set_positions::grow() {
  std::vector<entry> old(table.size() * 2, entry{-1, -1});
  old.swap(table);
  mask = table.size() - 1;
  // The table size stays a power of two, and the shift keeps just the top hash bits that index it:
  // 60 for 16 slots, 59 for 32.
  --shift;
  for (const entry& t : old) {
    if (t.position < 0) continue;
    std::size_t s = slot_of(t.position);
    while (table[s].position >= 0) s = (s + 1) & mask;
    table[s].position = t.position;
  }
}

}  // namespace marlin
