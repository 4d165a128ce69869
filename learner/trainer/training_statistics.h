#ifndef MARLIN_TRAINER_TRAINING_STATISTICS_H
#define MARLIN_TRAINER_TRAINING_STATISTICS_H

#include "trainer/svm_result.h"

namespace marlin {

// Ticks (hundredths of a second) spent in each phase of one training.
struct phase_times {
  int init = 0;         // train up to the first iteration
  int optimize = 0;     // optimize
  int convergence = 0;  // convergence
  int update = 0;       // update_working_set and put_optimizer_values
  int calc = 0;         // calculate_working_set
  int all = 0;          // the whole optimisation
};

// Everything the statistics block of a training reports, computed before
// anything is printed.
struct training_statistics {
  svm_result result;              // what train returns
  double reached_epsilon = 0;     // the precision of the KKT conditions reached
  bool within_requested = false;  // reached_epsilon is not above the one asked for
  int over_count = 0;             // predictions above target + epsilon_pos
  int under_count = 0;            // predictions below target - epsilon_neg
  double min_alpha = 0;           // smallest multiplier
  double max_alpha = 0;           // largest multiplier
  double w_norm = 0;              // |w| = sqrt(sum_i alpha_i sum_i)
  double max_x = 0;               // sqrt of the largest K(i, i) of a multiplier other than 0
  int positives = 0;              // targets above 0
  int negatives = 0;              // targets not above 0
  int true_pos = 0;               // positives predicted above 0
  int true_neg = 0;               // negatives predicted at or below 0
  bool loo = false;               // the leave-one-out estimates were computed
  bool performance = false;       // a classifier whose rates are reported
};

}  // namespace marlin

#endif
