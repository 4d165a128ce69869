#ifndef MARLIN_DRIVER_INPUT_STATE_H
#define MARLIN_DRIVER_INPUT_STATE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "parameters/parameter_set.h"

namespace marlin {

class thread_pool;

// Everything the input sections produced, owned for the whole run.
struct input_state {
  std::unique_ptr<parameter_set> parameters;  // null until read or defaulted
  std::unique_ptr<kernel> the_kernel;         // null until read or defaulted
  // 1 while the kernel in use is the plain dot kernel.
  int is_linear = 1;
  std::unique_ptr<example_set> training_set;  // the first set read
  // Newest first: the set read last is tested first.
  std::vector<std::unique_ptr<example_set>> test_sets;
  // The run's threads (none: one thread), for the kernels bound to its sets.
  thread_pool* pool = nullptr;
  // Under --shard I/N: this process runs shard `shard` of `shards` of a
  // study (shards 0: the whole run); the digest of the input files ties
  // the shards to one run.
  int shard = 0;
  int shards = 0;
  std::uint64_t input_digest = 0;
  // The grid over C and gamma writes "grid.dat" and draws "grid.png"; not
  // for the inner choice of a nested cross-validation.
  bool grid_files = true;
};

}  // namespace marlin

#endif
