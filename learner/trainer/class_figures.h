#ifndef MARLIN_TRAINER_CLASS_FIGURES_H
#define MARLIN_TRAINER_CLASS_FIGURES_H

#include <vector>

namespace marlin {

// What a classifier gives the examples of a tested set: for two classes
// the decision value of each, for several the predicted label; beside it
// the example's target. Entry k of both belongs to example k.
struct scored_examples {
  std::vector<double> decisions;
  std::vector<double> targets;
  bool labels = false;  // decisions are predicted labels (several classes)

  void append(const scored_examples& more);
};

// Two classes (target > 0 positive, decision > 0 predicted positive):
// (recall + specificity) / 2, or the one of them a set of one class has.
// Labels: the mean over the target classes of
// the share of each predicted as itself.
double balanced_accuracy(const scored_examples& s);

// Area under the ROC curve of the decision values: the share of
// (positive, negative) pairs whose positive has the larger value, a tie
// counted half. Not a number without both classes.
double roc_auc(const scored_examples& s);

}  // namespace marlin

#endif
