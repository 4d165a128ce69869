/*
 * Runs a whole multi-class experiment: checks the folds, fixes the class list, scales, trains,
 * then saves and tests. One svm_multiclass serves all trainings, and tests use whatever it was
 * trained on last, so the last training before run_tests has to be on the whole set. Files that
 * could not be written are counted along the way and decide the end of the run. check_classes
 * stands apart and is called once all inputs are read.
 */
#include "driver/multiclass_runner.h"

#include <cstdio>
#include <string>

#include "common/console.h"
#include "common/exceptions.h"
#include "common/result_file.h"
#include "driver/cross_validation.h"
#include "driver/experiment_runner.h"
#include "driver/search_for_C.h"
#include "examples/parse_number.h"
#include "kernels/bound_kernel.h"
#include "trainer/svm_multiclass.h"

namespace marlin {

namespace {

const char* const separator = "----------------------------------------";

// Cross-validation steps and the search train and test through this.
class multiclass_trainer : public fold_trainer {
 public:
  // Keeps a reference only, so the machine must outlive the trainer.
  explicit multiclass_trainer(svm_multiclass& machine) : machine(machine) {}
  // Nothing to prepare: the machine is handed its set with every call of train and test.
  void setup(example_set&) override {}
  svm_result train(example_set& training) override { return machine.train(training, verbosity); }
  svm_result test(example_set& testing) override { return machine.test(testing); }

  svm_result run(example_set& training, const parameter_set& p, const training_settings& s) {
    // Stored first because train, which cross-validation calls back, has no argument for it.
    verbosity = s.verbosity;
    if (s.folds > 0) return cross_validate(training, p, s, *this);
    return train(training);
  }

 private:
  svm_multiclass& machine;
  int verbosity = 0;
};

// "accuracy.dat" as a classification test writes it; false when it could
// not be written.
bool write_accuracy(double accuracy) {
  char text[64];
  std::snprintf(text, sizeof text, "%f\n", accuracy);
  result_file file("accuracy.dat");
  file.stream() << text;
  if (file.commit()) return true;
  console() << "WARNING: could not write file accuracy.dat" << std::endl;
  return false;
}

// Returns the number of result files that could not be written.
int run_tests(input_state& state, svm_multiclass& machine, bool report) {
  int unwritten = 0;
  const parameter_set& p = *state.parameters;
  example_set& training_set = *state.training_set;
  console() << separator << std::endl;
  console() << "Starting tests" << std::endl;
  for (const std::unique_ptr<example_set>& set : state.test_sets) {
    // Uses the training set's figures, not the test set's own, so that both lie on the scale the
    // machine was trained on.
    if (p.scale == 1)
      set->scale_like(training_set.get_exp(), training_set.get_var(), training_set.dim());
    if (set->has_y()) {
      console() << "Testing examples from file " << set->get_filename() << std::endl;
      confusion_table table;
      const svm_result r = machine.test(*set, &table);
      if (!write_accuracy(r.accuracy)) ++unwritten;
      if (report) {
        console() << "Test examples : " << set->size() << std::endl;
        // An empty set has no accuracy or table worth printing; its accuracy file has been written
        // by then all the same.
        if (set->size() == 0) continue;
        console() << "Accuracy  : " << r.accuracy << std::endl;
        svm_multiclass::print_confusion(table, machine.classes());
      }
    } else {
      console() << "Predicting examples from file " << set->get_filename() << std::endl;
      machine.predict(*set);
      if (!write_predictions(set->get_filename() + ".pred", *set)) ++unwritten;
    }
  }
  return unwritten;
}

}  // namespace

// Labels recorded in the set come first and keep their places; labels found only among the
// examples follow. With {3, 1} recorded and 1, 2, 3 in the examples the result is {3, 1, 2}.
std::vector<double> run_classes(const example_set& training_set) {
  std::vector<double> classes = training_set.classes().labels;
  for (const double label : class_order(training_set))
    if (class_of(classes, label) < 0) classes.push_back(label);
  return classes;
}

// Counts the classes of the examples themselves, not those of run_classes, so labels recorded from
// a saved machine cannot make up for a missing class.
void check_classes(const input_state& state) {
  if (!state.parameters || !state.parameters->is_multiclass || !state.training_set) return;
  const example_set& set = *state.training_set;
  const std::vector<double> classes = class_order(set);
  if (classes.size() >= 2 && set.has_y()) return;
  // The test for an empty list comes before classes[0] is read.
  const std::string found = !set.has_y() || classes.empty()
                                ? std::string("no targets")
                                : "only the class " + exact_text(classes[0]);
  throw read_exception(keep_message(
      "multiclass needs at least two classes in the training set, but it has ", found.c_str()));
}

int run_multiclass_experiment(input_state& state, bool report) {
  parameter_set& p = *state.parameters;
  example_set& training_set = *state.training_set;
  if (!make_machine(p)) return 1;
  const std::string problem = cross_validation_problem(p, training_set.size());
  if (!problem.empty()) {
    console() << problem << std::endl;
    return 1;
  }
  // Taken before the scaling below, which is also told whether to scale the targets.
  const std::vector<double> classes = run_classes(training_set);
  if (p.scale == 1) training_set.scale(p.scale_y);

  bound_kernel k(*state.the_kernel, state.pool);
  svm_multiclass machine(k, p, classes, [&p] { return make_machine(p); });
  multiclass_trainer trainer(machine);
  int folds = p.cross_validation;
  if (p.search_C == 'n') {
    trainer.run(training_set, p, settings_as_read(p));
  } else {
    // The callback receives only a verbosity: each C tried reaches the machine through p, which
    // both share.
    search_for_C(p, training_set, [&](int verbosity) {
      return trainer.run(training_set, p, {p.cross_validation, verbosity});
    });
    console() << "re-training without CV and C = " << p.C << std::endl;
    // Zero folds tells the steps below that the machine now stands on the whole set: it is saved,
    // and not trained again for the tests.
    folds = 0;
    trainer.run(training_set, p, {0, p.verbosity - 1});
  }

  int unwritten = 0;
  if (folds == 0 && !save_machine(training_set, p)) ++unwritten;
  // After plain cross-validation the machine was last trained on part of the set. With 10 folds
  // and no search nothing is saved, and this training takes place only if there are test sets.
  if (folds > 0 && !state.test_sets.empty()) {
    console() << "Re-training SVM on whole example set for testing" << std::endl;
    trainer.run(training_set, p, {0, p.verbosity});
  }
  if (!state.test_sets.empty()) unwritten += run_tests(state, machine, report);
  unwritten += machine.unwritten_files();

  state.the_kernel.reset();
  return end_of_run(unwritten, p);
}

}  // namespace marlin
