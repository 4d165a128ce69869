#ifndef MARLIN_TRAINER_SVM_PATTERN_H
#define MARLIN_TRAINER_SVM_PATTERN_H

#include <cmath>

#include "trainer/machine_scans.h"
#include "trainer/svm.h"

namespace marlin {

// Classifier on targets +1 / -1: the side of a variable is fixed by its
// class, and multipliers are compared with their bounds exactly (the
// sub-problem's lower bound is exactly 0).
class svm_pattern : public machine_scans<svm_pattern, svm> {
 public:
  void init_optimizer() override;

  // The formulas (see machine_scans).
  // +1 for y_i > 0, else -1
  int sign_at(int i) const { return all_ys[i] > 0 ? 1 : -1; }
  // y_i * sum_i - 1
  double nabla_at(int i) const {
    const double s = gradient_sum(i);
    return pick(all_ys[i] > 0, s - 1, -s - 1);
  }
  double lambda_at(int i) const;
  int feasible_at(int i, double* the_nabla, double* the_lambda);
};

// The classifier's bounds are met exactly: its lower bound is exactly 0 and
// the biased optimizer step places near-bound variables onto the bound.
// The tests in order of precedence: at Cneg, at zero, at -Cpos, free.
inline double svm_pattern::lambda_at(int i) const {
  const double a = all_alphas[i];
  const double g = nabla_at(i);
  const double shifted = g + sign_at(i) * lambda_eq;
  double l = -std::fabs(shifted);
  l = pick(a == -Cpos, lambda_eq - g, l);
  l = pick(a == 0, shifted, l);
  return pick(a == Cneg, -lambda_eq - g, l);
}

inline int svm_pattern::feasible_at(int i, double* the_nabla, double* the_lambda) {
  const double a = all_alphas[i];
  const int entry_count = at_bound[i];
  const double g = nabla_at(i);
  const double l = lambda_at(i);
  *the_nabla = g;
  *the_lambda = l;
  count_at_bound(i, (a == Cneg || a == 0 || a == -Cpos) && l >= 0);
  return entry_count < shrink_const && l < feasible_epsilon ? 1 : 0;
}

}  // namespace marlin

#endif
