#ifndef MARLIN_TRAINER_SVM_MULTICLASS_H
#define MARLIN_TRAINER_SVM_MULTICLASS_H

#include <memory>
#include <string>
#include <vector>

#include "common/ordered_scheduler.h"
#include "examples/example_set.h"
#include "trainer/svm.h"
#include "trainer/svm_result.h"
#include "trainer/trained_machine.h"

namespace marlin {

class bound_kernel;
struct parameter_set;

// The class labels of a set in the order they first appear; labels are
// compared exactly, as read.
std::vector<double> class_order(const example_set& set);

// The class of a label among `classes`, -1 when it is none of them.
int class_of(const std::vector<double>& classes, double label);

// The winner of a vote: the class with the most votes, the earliest class
// on a tie.
int vote_winner(const std::vector<int>& votes);

// Counts of true class (rows) against predicted class (columns), in class
// order; `others` counts examples whose label is none of the classes.
struct confusion_table {
  int classes = 0;
  std::vector<int> counts;  // classes x classes, row-major
  int others = 0;
  int correct() const;
  int total() const;
  // correct / total, others included as errors.
  double accuracy() const;
};

// What one pair machine reports after training.
struct pair_report {
  int first = 0, second = 0;  // class indices, first < second
  int svs = 0, bsv = 0, iterations = 0;
  double target = 0;
};

// A multi-class classifier: one pattern machine per pair of classes (i, j),
// i before j in the class order, class i as +1, trained on the examples of
// the two classes alone; a prediction is the class with most pair votes.
// All pairs use the one kernel, whose store keeps the values of two
// training examples for the pairs that follow (kernel_cache::expect_rebinding).
class svm_multiclass : public trained_machine {
 public:
  using machine_factory = marlin::machine_factory;

  svm_multiclass(bound_kernel& k, const parameter_set& p, std::vector<double> classes,
                 machine_factory make);
  svm_multiclass(const svm_multiclass&) = delete;
  svm_multiclass& operator=(const svm_multiclass&) = delete;
  ~svm_multiclass() override;

  // The trained_machine faces of the members below; the pairs train at
  // the verbosity set less 2, and a test keeps its confusion table for
  // print_test.
  void bind(example_set&) override {}
  svm_result train(example_set& training) override { return train(training, training_verbosity); }
  svm_result test(example_set& testing) override { return test(testing, &last_table); }
  void print_test(const example_set& tested, const svm_result& r) const override;
  bool classifies() const override { return true; }
  void set_verbosity(int v) override { training_verbosity = v; }

  // Trains every pair on `training` (its pair multipliers, when they fit,
  // start the pairs), leaves the machine in training.classes() and prints
  // the statistics when verbosity is above 1. The pairs train at
  // verbosity - 2.
  svm_result train(example_set& training, int verbosity);
  // Predicted class index of every example of set.
  std::vector<int> classify(const example_set& set);
  // Accuracy of a set with targets (loss, MAE and MSE: the error share).
  svm_result test(const example_set& set, confusion_table* table = nullptr);
  // Replaces every target by the predicted label.
  void predict(example_set& set) override;
  // The predicted labels of a set with targets, beside its labels.
  scored_examples score(const example_set& set) override;
  // Every pair's decision value of every example; a pair that lacked one of
  // its classes gives its fixed vote, +1 or -1.
  std::vector<std::vector<double>> decision_values(const example_set& set) override;

  const std::vector<double>& classes() const { return labels; }
  const std::vector<pair_report>& reports() const { return pair_reports; }
  int unwritten_files() const override;

  // Prints the table with a header line.
  static void print_confusion(const confusion_table& table, const std::vector<double>& classes);

 private:
  struct pair_machine;

  // Trains one pair on `k` with a budget of cache_mb megabytes; reads the
  // training set only.
  void train_pair(pair_machine& pair, pair_report& report, bound_kernel& k, int cache_mb,
                  const example_set& training, int verbosity) const;
  // The machine of a pair whose set holds both its classes.
  void train_pair_machine(pair_machine& pair, pair_report& report, bound_kernel& k,
                          int cache_mb, int verbosity) const;
  // Every pair in pair order, side by side where they can be.
  void train_pairs(const example_set& training, int verbosity);
  // The pairs trained side by side on the run's threads, each slot on a
  // kernel copy with its share of "kernel_cache"; lines, result files and
  // the random sequence end as in sequence. False, having done nothing,
  // where they are to train one after the other.
  bool train_pairs_side_by_side(const example_set& training, int verbosity);
  // One worker kernel per slot.
  std::vector<std::unique_ptr<bound_kernel>> slot_kernels(int slots) const;
  // Leaves the pairs in training.classes(), where the writer finds them;
  // returns which training examples are a term of some pair.
  std::vector<char> save_pairs(example_set& training) const;
  // The class the pairs vote for, from the kernel values of an example
  // against the support vectors (values[i] for training example i).
  int winner(const std::vector<double>& values, std::vector<int>& votes) const;
  // classify without the store, in blocks on the run's threads where they
  // gain; false when the store serves better (the training set, one thread).
  bool classify_in_blocks(const example_set& set, std::vector<int>& predicted);
  confusion_table tally(const example_set& set, const std::vector<int>& predicted) const;
  void print_statistics(const example_set& training, const confusion_table& table,
                        int distinct_svs) const;

  bound_kernel& the_kernel;
  const parameter_set& parameters;
  std::vector<double> labels;
  machine_factory make_machine;
  std::vector<std::unique_ptr<pair_machine>> pairs;
  std::vector<pair_report> pair_reports;
  // The training examples with a multiplier in some pair, ascending.
  std::vector<int> support;
  const example_set* trained_on = nullptr;
  int earlier_unwritten = 0;
  int training_verbosity = 0;
  confusion_table last_table;
  // The pairs side by side, which guess their starts from the last
  // training (folds, search for C).
  ordered_scheduler pair_order;
};

}  // namespace marlin

#endif
