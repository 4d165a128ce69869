/*
 * Keeps the dense copy and the per-example numbers in step with the bound set, through rebinding
 * and exchanges.
 */
#include "kernels/bound_examples.h"

#include <utility>

#include "kernels/kernel.h"

namespace marlin {

void bound_examples::bind(example_set* to, const kernel& k) {
  examples = to;
  dense_copy.reset();
  numbers = to ? k.per_example(*to) : std::vector<double>{};
}

void bound_examples::swapped(int i, int j) {
  dense_copy.swapped(i, j);
  const int n = static_cast<int>(numbers.size());
  // Without per-example numbers n is 0, so nothing is exchanged here.
  if (i >= 0 && j >= 0 && i < n && j < n) std::swap(numbers[i], numbers[j]);
}

const int* bound_examples::positions_to(int to) const {
  if (static_cast<int>(positions.size()) < to) {
    positions.resize(to);
    for (int j = 0; j < to; ++j) positions[j] = j;
  }
  return positions.data();
}

}  // namespace marlin
