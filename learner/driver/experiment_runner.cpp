#include "driver/experiment_runner.h"

// Training and testing are not wired in yet: a run ends after reading.
int run_experiment(input_state&) { return 0; }
