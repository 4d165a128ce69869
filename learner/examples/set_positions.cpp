#include "examples/set_positions.h"

#include <algorithm>

namespace marlin {

set_positions::set_positions(const example_set& set) {
  std::size_t stored = 0;
  for (int i = 0; i < set.capacity(); ++i) stored += static_cast<std::size_t>(set.get_example(i).length);
  used.reserve(stored);
  for (int i = 0; i < set.capacity(); ++i) {
    const svm_example e = set.get_example(i);
    for (int k = 0; k < e.length; ++k) {
      if (e.att[k].index >= 0 && e.att[k].index < set.dim()) used.push_back(e.att[k].index);
    }
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  used.shrink_to_fit();
}

int set_positions::rank(int p) const {
  const auto at = std::lower_bound(used.begin(), used.end(), p);
  return at != used.end() && *at == p ? static_cast<int>(at - used.begin()) : -1;
}

}  // namespace marlin
