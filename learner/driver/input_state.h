#ifndef MARLIN_DRIVER_INPUT_STATE_H
#define MARLIN_DRIVER_INPUT_STATE_H

#include <vector>

struct parameter_set;
class kernel;
class example_set;

// Everything the input sections produced, for the whole run. The entry owns
// all of it and frees what is left with free_input_state at the end; code
// that deletes a member earlier sets its pointer to null.
struct input_state {
  parameter_set* parameters = nullptr;
  kernel* the_kernel = nullptr;
  // 1 while the kernel in use is the plain dot kernel.
  int is_linear = 1;
  example_set* training_set = nullptr;
  // Newest first: the set read last is tested first.
  std::vector<example_set*> test_sets;
};

// Deletes every object the state still holds and nulls the pointers.
void free_input_state(input_state& state);

#endif
