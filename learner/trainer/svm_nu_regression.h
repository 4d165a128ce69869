#ifndef MARLIN_TRAINER_SVM_NU_REGRESSION_H
#define MARLIN_TRAINER_SVM_NU_REGRESSION_H

#include "trainer/machine_scans.h"
#include "trainer/svm_nu.h"

namespace marlin {

// Regression whose insensitivity is found by the machine (svm_nu): the
// multiplier lambda_nu of sum_i |alpha_i| = nu_C takes the part of epsilon.
class svm_nu_regression : public machine_scans<svm_nu_regression, svm_nu> {
 public:
  void init_working_set() override;
  // "epsilon = " (or "epsilon+ = " / "epsilon- = ") from the free variables
  void print_special_statistics() override;

  // The formulas (see machine_scans).
  // sign of alpha_i; within is_zero of zero the side the gradient favours,
  // alternating with the at-bound counter when neither does
  int sign_at(int i) const;
  // y_i - sum_i on the negative side, sum_i - y_i on the positive side
  double nabla_at(int i) const;
  double lambda_at(int i) const { return nu_lambda(all_alphas[i], nabla_at(i), sign_at(i)); }
  int feasible_at(int i, double* the_nabla, double* the_lambda) {
    *the_nabla = nabla_at(i);
    *the_lambda = lambda_at(i);
    return feasible_from(i, *the_lambda);
  }

 private:
  // Largest sum |alpha| that a start with Sigma alpha = 0 inside the box can
  // carry, and the number of positive multipliers it takes (see the .cpp).
  double start_capacity(int* positives) const;
  // Start points meeting both sums: +-nu_C / n in pairs from both ends, 0 in
  // the middle for odd n; or, when a side cost below 1 makes the bounds too
  // small for that, the first `positives` multipliers positive and the rest
  // negative, each side carrying nu_C / 2.
  void make_paired_start();
  void make_uneven_start(int positives);
};

// A multiplier within is_zero of zero counts as zero here: the optimizer
// step places such variables on the lower bound -is_zero, which would
// otherwise fix their side by the sign of a rounding-sized number and hide
// a violation on the other side for good.
inline int svm_nu_regression::sign_at(int i) const {
  const double a = all_alphas[i];
  if (a > is_zero) return 1;
  if (a < -is_zero) return -1;
  const double d = gradient_sum(i) - all_ys[i] + lambda_eq;
  if (d + lambda_nu > 0) return -1;
  if (lambda_nu - d > 0) return 1;
  const int count = i < static_cast<int>(at_bound.size()) ? at_bound[i] : 0;
  return (i + count) % 2 != 0 ? 1 : -1;
}

inline double svm_nu_regression::nabla_at(int i) const {
  const double s = gradient_sum(i);
  return sign_at(i) < 1 ? all_ys[i] - s : s - all_ys[i];
}

}  // namespace marlin

#endif
