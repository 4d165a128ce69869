#ifndef MARLIN_TRAINER_SVM_REGRESSION_H
#define MARLIN_TRAINER_SVM_REGRESSION_H

#include <cmath>

#include "trainer/machine_scans.h"
#include "trainer/svm.h"

namespace marlin {

// Epsilon-insensitive regression. A variable may switch sides; multipliers
// are compared with their bounds within is_zero.
class svm_regression : public machine_scans<svm_regression, svm> {
 public:
  // The formulas (see machine_scans).
  // sign of alpha_i; at zero, the side the gradient favours
  int sign_at(int i) const;
  // sum_i - y_i + epsilon_neg on the positive side,
  // y_i - sum_i + epsilon_pos on the negative side
  double nabla_at(int i) const;
  double lambda_at(int i) const;
  int feasible_at(int i, double* the_nabla, double* the_lambda);
};

inline int svm_regression::sign_at(int i) const {
  const double a = all_alphas[i];
  if (a > 0) return 1;
  if (a < 0) return -1;
  return gradient_sum(i) - all_ys[i] + lambda_eq <= 0 ? 1 : -1;
}

inline double svm_regression::nabla_at(int i) const {
  const double a = all_alphas[i];
  if (a > 0 || (a == 0 && sign_at(i) > 0)) return gradient_sum(i) - all_ys[i] + epsilon_neg;
  return all_ys[i] - gradient_sum(i) + epsilon_pos;
}

inline double svm_regression::lambda_at(int i) const {
  const double a = all_alphas[i];
  const double z = is_zero;
  const double s = gradient_sum(i), y = all_ys[i];
  if (a > z) {
    if (a - Cneg >= -z) return -lambda_eq - s + y - epsilon_neg;
    return -std::fabs(nabla_at(i) + sign_at(i) * lambda_eq);
  }
  if (a < -z) {
    if (a + Cpos <= z) return lambda_eq + s - y - epsilon_pos;
    return -std::fabs(nabla_at(i) + sign_at(i) * lambda_eq);
  }
  const double up = s - y + epsilon_neg + lambda_eq;
  const double down = y - s + epsilon_pos - lambda_eq;
  if (a > 0) return up;
  if (a < 0) return down;
  return sign_at(i) >= 1 ? up : down;
}

inline int svm_regression::feasible_at(int i, double* the_nabla, double* the_lambda) {
  const double a = all_alphas[i];
  const double z = is_zero;
  const double s = gradient_sum(i), y = all_ys[i];
  const int entry_count = at_bound[i];
  double g = 0, l = 0;
  if (a - Cneg >= -z) {
    g = s - y + epsilon_neg;
    l = -lambda_eq - g;
    count_at_bound(i, l >= 0);
  } else if (std::fabs(a) > z && a + Cpos > z) {
    if (sign_at(i) < 1) {
      g = y - s + epsilon_pos;
      l = -std::fabs(lambda_eq - g);
    } else {
      g = s - y + epsilon_neg;
      l = -std::fabs(g + lambda_eq);
    }
    at_bound[i] = 0;
  } else if (a < -z) {
    g = y - s + epsilon_pos;
    l = lambda_eq - g;
    count_at_bound(i, l >= 0);
  } else {
    if (a > 0 || (a == 0 && sign_at(i) > 0)) {
      g = s - y + epsilon_neg;
      l = g + lambda_eq;
    } else {
      g = y - s + epsilon_pos;
      l = g - lambda_eq;
    }
    if (l >= 0) {
      bool counted = true;
      if (a != 0) {
        // A multiplier within is_zero of zero that should stay there is
        // put exactly on it; its side is then decided anew, and the
        // gradient follows the side: a gradient of the other side would
        // make it look like the worst violator and select it for ever.
        all_alphas[i] = 0;
        if (sign_at(i) < 1) {
          g = y - s + epsilon_pos;
          l = g - lambda_eq;
        } else {
          g = s - y + epsilon_neg;
          l = g + lambda_eq;
        }
        counted = l >= 0;
      }
      if (counted) ++at_bound[i];
    } else {
      at_bound[i] = 0;
    }
  }
  *the_nabla = g;
  *the_lambda = l;
  return entry_count < shrink_const && l < feasible_epsilon ? 1 : 0;
}

}  // namespace marlin

#endif
