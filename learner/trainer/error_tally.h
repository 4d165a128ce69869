#ifndef MARLIN_TRAINER_ERROR_TALLY_H
#define MARLIN_TRAINER_ERROR_TALLY_H

#include "trainer/svm_result.h"

namespace marlin {

class svm_model;

// Sums over predictions against targets, shared by test and statistics.
struct error_tally {
  double loss = 0, absolute = 0, squared = 0, over = 0, under = 0;
  int over_count = 0, under_count = 0;
  int positives = 0, negatives = 0, true_pos = 0, true_neg = 0;

  // Prediction p against target t, under the model's loss.
  void add(const svm_model& model, double p, double t);
  // Averages over n examples; the three rates are -1 unless classifier.
  void fill(svm_result& r, int n, bool classifier) const;
};

}  // namespace marlin

#endif
