#ifndef MARLIN_DRIVER_EXPERIMENT_RUNNER_H
#define MARLIN_DRIVER_EXPERIMENT_RUNNER_H

#include "driver/input_state.h"

// Runs the experiment the parameters select on a complete input state and
// returns the program's exit status.
int run_experiment(input_state& state);

#endif
