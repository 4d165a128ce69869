#include "driver/experiment_runner.h"

#include <iostream>
#include <string>

#include "common/console.h"
#include "driver/class_report.h"
#include "driver/probability_model.h"
#include "driver/probability_outputs.h"
#include "driver/search_for_C.h"
#include "driver/search_gamma.h"
#include "driver/study.h"
#include "driver/standardisation_bound.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "parameters/parameter_set.h"
#include "parameters/scale_as_asked.h"
#include "trainer/class_weights.h"
#include "trainer/trained_machine.h"

namespace marlin {

namespace {

const char* const separator = "----------------------------------------";

// Tests and predicts every test set; returns the number of result files
// that could not be written.
int run_tests(input_state& state, trained_machine& machine, bool report) {
  int unwritten = 0;
  const parameter_set& p = *state.parameters;
  example_set& training_set = *state.training_set;
  machine.set_verbosity(p.verbosity);
  console() << separator << std::endl;
  console() << "Starting tests" << std::endl;
  for (const std::unique_ptr<example_set>& set : state.test_sets) {
    if (p.scale == 1) {
      set->scale_like(training_set);
    }
    // Taken before a prediction replaces the targets.
    const probability_outputs probabilities(training_set, p, machine, *set);
    if (set->has_y()) {
      console() << "Testing examples from file " << set->get_filename() << std::endl;
      const svm_result r = machine.test(*set);
      if (machine.classifies() && !write_accuracy(r.accuracy)) ++unwritten;
      if (report) machine.print_test(*set, r);
      if (report && machine.classifies() && p.is_distribution == 0)
        print_class_figures(machine.score(*set));
      if (report) probabilities.print_scores();
    } else {
      console() << "Predicting examples from file " << set->get_filename() << std::endl;
      machine.predict(*set);
      if (!write_predictions(set->get_filename() + ".pred", *set)) ++unwritten;
    }
    if (!probabilities.write(set->get_filename() + ".prob")) ++unwritten;
  }
  return unwritten;
}

// Trains as the parameters ask: once (or once cross-validated), or through
// the search for C and a training on the whole set with the C it chose.
// Returns the folds of the last training.
int train_as_asked(experiment_runner& runner, parameter_set& p, example_set& training_set,
                   bool report) {
  const int folds = p.cross_validation;
  if (p.search_C == 'n') {
    training_settings settings = settings_as_read(p);
    settings.report = report;
    runner.run_training(settings);
    return folds;
  }
  search_for_C(p, training_set, [&runner, &p](int verbosity) {
    return runner.run_training({p.cross_validation, verbosity});
  });
  console() << "re-training without CV and C = " << p.C << std::endl;
  runner.run_training({0, p.verbosity - 1});
  return 0;
}

}  // namespace

experiment_runner::experiment_runner(input_state& state, trained_machine& machine)
    : state_(state), machine_(machine) {}

svm_result experiment_runner::run_training(const training_settings& settings) {
  machine_.set_verbosity(settings.verbosity);
  example_set& training = *state_.training_set;
  if (settings.folds > 0) return cross_validate(training, *state_.parameters, settings, machine_);
  machine_.bind(training);
  return machine_.train(training);
}

int run_experiment(input_state& state, bool report) {
  parameter_set& p = *state.parameters;
  example_set& training_set = *state.training_set;
  // Settings that leave nothing to evaluate end the run before any training.
  const std::string problem = cross_validation_problem(p, training_set);
  if (!problem.empty()) {
    console() << problem << std::endl;
    return 1;
  }
  const std::string too_dense = standardisation_problem(state);
  if (!too_dense.empty()) {
    console() << too_dense << std::endl;
    return 1;
  }
  if (!p.class_weights.empty()) warn_absent_classes(p, training_set);
  const std::string study = study_problem(p, training_set, state.shards);
  if (!study.empty()) {
    console() << study << std::endl;
    return 1;
  }
  if (is_study(p)) {
    // A test set given to a study would otherwise vanish without a word.
    if (!state.test_sets.empty())
      console() << "WARNING: a study tests no test set: " << state.test_sets.size()
                << " given are not tested" << std::endl;
    const int unwritten_by_study = run_study(state);
    state.the_kernel.reset();
    return end_of_run(unwritten_by_study, p);
  }
  // The grid leaves its chosen gamma in the kernel that the run binds.
  const int unwritten_by_grid = p.search_gamma ? search_C_and_gamma(state) : 0;
  // The run's kernel, bound to each set trained on, with the run's threads.
  bound_kernel k(*state.the_kernel, state.pool);
  // Made before scaling: a multi-class machine takes the classes as read.
  std::unique_ptr<trained_machine> machine = make_trained_machine(p, k, training_set);
  scale_as_asked(training_set, p);

  experiment_runner runner(state, *machine);
  const int folds = train_as_asked(runner, p, training_set, report);
  int unwritten = unwritten_by_grid;
  if (folds == 0 && p.probability) fit_probability_model(state);
  if (folds == 0 && !save_machine(training_set, p)) ++unwritten;
  if (folds > 0 && !state.test_sets.empty()) {
    console() << "Re-training SVM on whole example set for testing" << std::endl;
    runner.run_training({0, p.verbosity});
    if (p.probability) fit_probability_model(state);
  }
  if (!state.test_sets.empty()) unwritten += run_tests(state, *machine, report);
  unwritten += machine->unwritten_files() + machine->lost_by_workers();

  state.the_kernel.reset();
  machine.reset();
  return end_of_run(unwritten, p);
}

}  // namespace marlin
