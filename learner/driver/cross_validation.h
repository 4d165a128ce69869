#ifndef MARLIN_DRIVER_CROSS_VALIDATION_H
#define MARLIN_DRIVER_CROSS_VALIDATION_H

#include <string>
#include <vector>

#include "driver/fold_plan.h"
#include "trainer/class_figures.h"
#include "trainer/svm_result.h"

namespace marlin {

class example_set;
class trained_machine;
struct parameter_set;

// What the driver changes between the trainings of one run; the parameter
// set itself stays as it was read.
struct training_settings {
  int folds = 0;      // cross-validation folds, 0: train on the whole set
  int verbosity = 0;  // console detail of the training and its report
  bool report = false;  // the summary adds the figures of the pooled predictions
};

// The settings as the parameters give them.
training_settings settings_as_read(const parameter_set& parameters);

// What one step of a cross-validation or sliding window gives.
struct step_result {
  svm_result train;
  svm_result test;
  scored_examples scores;       // of the test fold, when the plan scores
  std::vector<double> weights;  // of the fold's machine, when the plan keeps them
};

// Step i of the plan's folds (window: cv_window): fills a fold training
// and a fold test set from the training set, binds the machine to one and
// trains on it, tests on the other, and prints the step's lines by
// `verbosity`, reading the costs in `p` as the training left them. Reads
// the training set only.
step_result train_step(const example_set& training_set, const parameter_set& p, int verbosity,
                       int i, const fold_plan& plan, trained_machine& machine);

// Start of fold i of `folds` over n examples: floor(i * n / folds). The
// product is formed in 64 bits so that large sets cannot overflow it.
int fold_boundary(int i, int n, int folds);

// "st", "nd", "rd" or "th", chosen by the last digit of the 0-based step i,
// so the printed step numbers 11, 12, 13 read "11st", "12nd", "13rd".
const char* step_suffix(int i);

// Number of folds cross_validate runs for a set of n examples: the
// parameter, or n (leave-one-out) when the parameter exceeds n or is not
// positive.
int effective_folds(int cross_validation, int n);

// Empty when the cross-validation settings can be run on n examples;
// otherwise the line to print before giving up. Catches settings that
// would leave no step (a sliding window as wide as the folds) or train on
// an empty set (a single fold).
std::string cross_validation_problem(const parameter_set& parameters, int n);
// The same for the training set itself: also a set that cv_groups cannot
// split, and a search by AUC among several classes; folds over groups are
// counted in groups.
std::string cross_validation_problem(const parameter_set& parameters,
                                     const example_set& training_set);

// Cross-validation over settings.folds, or a sliding window when cv_window
// is set, on the training set, with folds of whole groups under cv_groups;
// prints the step and summary blocks by settings.verbosity and returns the
// averages (pred_loss summed, support-vector counts divided in integer
// arithmetic), with the balanced accuracy and AUC of the pooled test
// predictions where a report or search_by asks for them. Under
// fold_weights every fold's weights and their mean are written. Settings rejected
// by cross_validation_problem run no step and return an all-zero record.
// The machine trains with `parameters`, which take the costs the steps
// hand on, whether they train in sequence or side by side.
svm_result cross_validate(example_set& training_set, parameter_set& parameters,
                          const training_settings& settings, trained_machine& machine);

}  // namespace marlin

#endif
