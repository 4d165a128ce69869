#ifndef MARLIN_DRIVER_FOLD_PLAN_H
#define MARLIN_DRIVER_FOLD_PLAN_H

#include <string>
#include <vector>

namespace marlin {

class example_set;
struct parameter_set;

// The folds of one cross-validation or sliding window over the training
// set as plan_folds leaves it: fold f holds its examples starts[f] ..
// starts[f + 1] - 1.
struct fold_plan {
  int folds = 0;
  std::vector<int> starts;  // folds + 1 entries, the last the set's size
  bool score = false;       // each step scores its test fold
  bool weights = false;     // each step keeps its machine's weights

  int start(int f) const { return starts[static_cast<std::size_t>(f)]; }
};

// What folds are dealt from: groups under cv_groups, else examples.
int fold_units(const parameter_set& parameters, const example_set& set);

// Empty when the set can be split as cv_groups asks; otherwise the line to
// print before giving up.
std::string group_problem(const parameter_set& parameters, const example_set& set);

// The distinct group labels of a set in the order they first appear, and
// how many examples each has.
struct group_count {
  std::vector<double> labels;
  std::vector<int> sizes;
};
group_count count_groups(const example_set& set);

// Deals the training set to `folds` folds (folds <= fold_units) and
// reorders it so that every fold is a run of examples. Examples: shuffled
// by the program's random sequence (example_set::permute) unless
// cv_inorder. Groups: the groups in order of first appearance, shuffled
// the same way unless cv_inorder, or kept so when every fold is one group;
// a group's examples keep their order.
fold_plan plan_folds(example_set& set, const parameter_set& parameters, int folds);

}  // namespace marlin

#endif
