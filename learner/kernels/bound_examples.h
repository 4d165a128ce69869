#ifndef MARLIN_KERNELS_BOUND_EXAMPLES_H
#define MARLIN_KERNELS_BOUND_EXAMPLES_H

#include <vector>

#include "examples/example_set.h"
#include "kernels/dense_rows.h"

namespace marlin {

class kernel;

// The set a bound kernel serves, as the kernel's rows read it: the set,
// its dense copy (built on first use) and the numbers the kernel keeps per
// example (kernel::per_example). Both follow the set's exchanges.
class bound_examples {
 public:
  // Binds to set for k: the dense copy starts over, the numbers are k's.
  void bind(example_set* to, const kernel& k);
  // The bound set has just exchanged examples i and j.
  void swapped(int i, int j);

  example_set* set() const { return examples; }
  dense_rows& dense() const { return dense_copy; }
  const std::vector<double>& per_example() const { return numbers; }
  // The positions 0, 1, ..., to - 1, for kernels that compute a row
  // through calc_many; valid until a longer stretch is asked for.
  const int* positions_to(int to) const;

 private:
  example_set* examples = nullptr;
  mutable dense_rows dense_copy;
  std::vector<double> numbers;
  mutable std::vector<int> positions;
};

}  // namespace marlin

#endif
