#ifndef MARLIN_PARAMETERS_PARAMETER_SET_H
#define MARLIN_PARAMETERS_PARAMETER_SET_H

#include <vector>

#include "examples/example_set.h"

namespace marlin {

// One "weight LABEL W" line: errors on class LABEL cost W times as much.
struct class_weight {
  double label = 0;
  double weight = 1;
};

// Every setting of one run. Built with the defaults below, filled by the
// reader of an "@parameters" section (driver/parameter_reader.h), then read
// by the driver and the trainer; the trainer only reads it. Flags are ints
// holding 0 or 1.
struct parameter_set {
  double C = 0;            // cost factor; the search for C sets it per step
  double Lpos = 1;         // cost multiplier, positive side
  double Lneg = 1;         // cost multiplier, negative side
  double epsilon_pos = 0;  // loss insensitivity above the target
  double epsilon_neg = 0;  // loss insensitivity below the target
  int quadraticLoss_pos = 0;
  int quadraticLoss_neg = 0;
  int balance_cost = 0;
  int scale = 1;                  // scale attributes before training
  int scale_y = 1;                // scale targets too; 0 for classification
  int scale_magnitude = 0;        // scale by largest magnitude, not standardise
  example_format default_format;  // layout of example sets read later
  int is_pattern = 0;             // 1 classification, 0 regression
  int is_multiclass = 0;          // 1: one classifier per pair of classes, by votes
  int is_linear = 1;              // set by the driver: 1 for the plain dot kernel
  int is_distribution = 0;
  int biased = 1;
  int cross_validation = 0;  // number of folds, 0 = none
  int cv_window = 0;         // sliding window in folds, 0 = none
  int cv_inorder = 0;
  char search_C = 'n';  // 'n' none, 'a' additive, 'm' multiplicative, 'g' golden section
  int search_stop = 0;  // limit on search steps, 0 = none
  double Cmin = 1;
  double Cmax = 1;
  double Cdelta = 1;
  double is_zero = 1e-10;
  double nu = 0;
  int is_nu = 0;
  int max_iterations = 100000;
  int working_set_size = 10;
  int shrink_const = 50;
  double descend = 1e-15;
  double convergence_epsilon = 0.001;
  int kernel_cache = 256;  // megabytes
  int use_min_prediction = 0;
  // Meaningful only when use_min_prediction is 1; zero otherwise so that the
  // record never holds an indeterminate value.
  double min_prediction = 0;
  int verbosity = 3;
  int print_w = 0;  // stored only
  int loo_estim = 0;
  // The figure the search for C maximises under cross-validation: 'a'
  // accuracy, 'b' balanced accuracy, 'u' area under the ROC curve.
  char search_by = 'a';
  int cv_groups = 0;     // folds hold whole groups of examples
  int fold_weights = 0;  // a cross-validation writes every fold's weights and their mean
  std::vector<class_weight> class_weights;  // "weight" lines, in input order
  // The class weights of a two-class machine's sides, +1 and -1: set from
  // class_weights by the driver, or per pair under "multiclass".
  double weight_pos = 1;
  double weight_neg = 1;
  int probability = 0;  // fit probability outputs by an inner cross-validation
  // The grid over C and the kernel's gamma: gamma from gmin, times gdelta,
  // up to gmax.
  int search_gamma = 0;
  double gmin = 1;
  double gmax = 1;
  double gdelta = 2;
  // A study: nested cross-validation over outer_cv folds (0: none), and a
  // permutation test of that many permuted runs (0: none).
  int outer_cv = 0;
  int permutations = 0;
};

}  // namespace marlin

#endif
