/*
 * Gathers sums one prediction at a time in add, then fill turns them into averages and rates.
 */
#include "trainer/error_tally.h"

#include "parameters/parameter_set.h"
#include "trainer/svm_model.h"

namespace marlin {

void error_tally::add(const svm_model& model, double p, double t) {
  const parameter_set& params = model.settings();
  const double l = model.loss(p, t);
  const double diff = t - p;
  loss += l;
  absolute += diff < 0 ? -diff : diff;
  squared += diff * diff;
  // Within the insensitive band neither side counts. With t = 1, p = 1.5 and epsilon_pos = 0.1,
  // 1.4 > 1 makes it an over-prediction.
  if (p - params.epsilon_pos > t) {
    over += l;
    ++over_count;
  } else if (p + params.epsilon_neg < t) {
    under += l;
    ++under_count;
  }
  if (t > 0) {
    ++positives;
    if (p > 0) ++true_pos;
  } else {
    ++negatives;
    if (p <= 0) ++true_neg;
  }
}

void error_tally::fill(svm_result& r, int n, bool classifier) const {
  r.loss = loss / n;
  r.MAE = absolute / n;
  r.MSE = squared / n;
  // Averaged over the predictions beyond the band on that side, not over n.
  r.loss_pos = over_count > 0 ? over / over_count : 0;
  r.loss_neg = under_count > 0 ? under / under_count : 0;
  if (classifier) {
    r.accuracy = static_cast<double>(true_pos + true_neg) / (positives + negatives);
    // negatives - true_neg is the number of false positives: 3 true positives, 5 negatives and 4
    // true negatives give 3 / (3 + 1) = 0.75.
    r.precision = static_cast<double>(true_pos) / (true_pos + negatives - true_neg);
    r.recall = static_cast<double>(true_pos) / positives;
  } else {
    r.accuracy = r.precision = r.recall = -1;
  }
}

}  // namespace marlin
