#ifndef MARLIN_DRIVER_INPUT_STATE_H
#define MARLIN_DRIVER_INPUT_STATE_H

#include <vector>

class parameter_set;
class kernel;
class example_set;

// Everything the input sections produced. The driver owns all of it for the
// whole run.
struct input_state {
  parameter_set* parameters = nullptr;
  kernel* the_kernel = nullptr;
  example_set* training_set = nullptr;
  // Newest first: the set read last is tested first.
  std::vector<example_set*> test_sets;
};

#endif
