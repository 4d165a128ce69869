#ifndef MARLIN_DRIVER_EXPERIMENT_RUNNER_H
#define MARLIN_DRIVER_EXPERIMENT_RUNNER_H

#include "driver/cross_validation.h"
#include "driver/input_state.h"
#include "driver/make_machine.h"
#include "driver/result_files.h"
#include "trainer/svm_result.h"

namespace marlin {

class trained_machine;

// Runs the experiment the parameters select on a complete input state and
// returns the program's exit status: training, cross-validation or
// sliding window, search for C, tests and predictions, the ".svm" file,
// on whichever machine make_trained_machine gives. Drops the kernel at the
// end of a complete run. With `report` set, every test is followed by its
// figures.
int run_experiment(input_state& state, bool report = false);

// One training, or one cross-validation when the settings ask for it, on
// the training set of the state, with the given machine (which trains
// with the state's parameters and hands them the costs it derives).
class experiment_runner {
 public:
  experiment_runner(input_state& state, trained_machine& machine);

  svm_result run_training(const training_settings& settings);

 private:
  input_state& state_;
  trained_machine& machine_;
};

}  // namespace marlin

#endif
