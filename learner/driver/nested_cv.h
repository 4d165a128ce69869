#ifndef MARLIN_DRIVER_NESTED_CV_H
#define MARLIN_DRIVER_NESTED_CV_H

#include <cstdint>
#include <vector>

#include "driver/study_units.h"
#include "trainer/class_figures.h"

namespace marlin {

class example_set;
class kernel;
struct parameter_set;

// What one outer fold of a nested cross-validation gives.
struct outer_fold_result {
  double C = 0;
  bool has_gamma = false;  // the grid chose gamma too
  double gamma = 0;
  double accuracy = 0;
  double measure = 0;  // the search_by figure of the fold
  int size = 0;
  int correct = 0;
  scored_examples scores;
};

// The outer folds of a nested cross-validation: the set, the plan that
// dealt it and where every fold starts drawing.
struct outer_folds;

// Nested cross-validation of a labelled set (unscaled, as read): the outer
// folds dealt as cross_validation's are (whole groups under cv_groups),
// then for each fold the search for C or the grid choosing on the outer
// training part alone by its own cross-validation, a machine trained on
// that part with the choice and tested on the fold. Runs folds first ..
// last - 1 (all when last < 0), on `place`, beside each other when
// `side_by_side`. The deal draws from `start`, every fold's choice from one
// fixed state after it, so a fold gives the same alone or among others.
// Writes no file. Returns the folds' results in fold order.
std::vector<outer_fold_result> nested_cross_validate(const example_set& set,
                                                     const parameter_set& p,
                                                     const kernel& formula,
                                                     const unit_place& place, bool side_by_side,
                                                     std::uint32_t start, int first = 0,
                                                     int last = -1);

// The number of outer folds the set is dealt to.
int outer_fold_count(const parameter_set& p, const example_set& set);

// The pooled figure of outer folds: search_by over their pooled test
// predictions (accuracy, balanced accuracy or AUC).
double nested_measure(char search_by, const std::vector<outer_fold_result>& folds);

// The summary block: each fold's choice and figures, then the nested
// estimate over the pooled predictions.
void print_nested_summary(const parameter_set& p, const std::vector<outer_fold_result>& folds);

}  // namespace marlin

#endif
