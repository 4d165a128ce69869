#ifndef MARLIN_DRIVER_PROBABILITY_OUTPUTS_H
#define MARLIN_DRIVER_PROBABILITY_OUTPUTS_H

#include <string>
#include <vector>

namespace marlin {

class example_set;
class trained_machine;
struct parameter_set;

// The class probabilities of one decision row (decision_values) under a
// probability model: {P(+1), P(-1)} for two classes, the pairs coupled
// into one probability per class, in class order, for several.
std::vector<double> class_probabilities(const std::vector<double>& model, int classes,
                                        const std::vector<double>& decisions);

// Mean of -log P(true class), P cut at 1e-15 from below, and mean of
// sum_c (P(c) - [c is the true class])^2; true class -1: none of them.
struct probability_scores {
  double log_loss = 0;
  double brier = 0;
};
probability_scores score_probabilities(const std::vector<std::vector<double>>& rows,
                                       const std::vector<int>& truth);

// What a tested or predicted set gets under the run's probability model:
// its NAME.prob file and, for a tested set, the scores. Taken from the
// machine before a prediction replaces the targets.
class probability_outputs {
 public:
  // Nothing when the training set carries no model for the run's machine.
  probability_outputs(const example_set& training, const parameter_set& p, trained_machine& machine,
                      const example_set& set);

  bool active() const { return active_; }
  // Prints "Log-loss    : " and "Brier score : " of a classification test.
  void print_scores() const;
  // Writes NAME.prob: "labels L1 L2 ..." and one line of class
  // probabilities per example, or "laplace_scale S" for a regression.
  // False, with a line printed, when it cannot be written.
  bool write(const std::string& name) const;

 private:
  bool active_ = false;
  bool regression_ = false;
  double scale_ = 0;
  std::vector<double> labels_;
  std::vector<std::vector<double>> rows_;
  std::vector<int> truth_;
};

}  // namespace marlin

#endif
