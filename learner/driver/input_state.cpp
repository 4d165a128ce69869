/*
 * Empties an input state member by member, setting each pointer to null after its deletion and
 * clearing the test sets last.
 */
#include "driver/input_state.h"

#include "parameters/parameter_set.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"

void free_input_state(input_state& state) {
  delete state.parameters;
  state.parameters = nullptr;
  delete state.the_kernel;
  state.the_kernel = nullptr;
  delete state.training_set;
  state.training_set = nullptr;
  for (example_set* set : state.test_sets) delete set;
  state.test_sets.clear();
}
