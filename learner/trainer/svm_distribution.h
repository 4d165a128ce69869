#ifndef MARLIN_TRAINER_SVM_DISTRIBUTION_H
#define MARLIN_TRAINER_SVM_DISTRIBUTION_H

#include <cmath>

#include "trainer/machine_scans.h"
#include "trainer/svm.h"

namespace marlin {

// Estimates the support of the training distribution (one class): finds
// 0 <= alpha_i <= Cneg with sum_i alpha_i = nu minimising
// 1/2 sum_ij alpha_i alpha_j K(i,j). Every target is 1 and every variable on
// the positive side; after training b = -rho, rho the mean kernel sum of
// the free variables, so f(x) = sum_i alpha_i K(x_i, x) - rho is
// non-negative inside the estimated support. Like the classifier, its
// sub-problems have the exact lower bound 0.
class svm_distribution : public machine_scans<svm_distribution, svm> {
 public:
  int convergence() override;
  void init_working_set() override;
  void project_to_constraint() override;
  // "margin = " rho and the share of free variables
  void print_special_statistics() override;
  void init_optimizer() override;
  void init(bound_kernel* k, const parameter_set& p) override;
  // The statistics with the training bias, then b = -rho.
  svm_result print_statistics() override;

  // What sum_i alpha_i must be.
  double nu_target() const { return nu; }

  // The formulas (see machine_scans).
  // always +1
  int sign_at(int) const { return 1; }
  // sum_i
  double nabla_at(int i) const { return gradient_sum(i); }
  double lambda_at(int i) const;
  int feasible_at(int i, double* the_nabla, double* the_lambda);

 protected:
  bool free_variable(double a) const { return is_zero < a && a < Cneg - is_zero; }
  // Mean of sum_i over the free variables and their number.
  double mean_free_sum(int& count) const;

  double nu = 0;  // what sum_i alpha_i must be: the parameter nu, at most 1
};

inline double svm_distribution::lambda_at(int i) const {
  const double a = all_alphas[i];
  const double s = gradient_sum(i);
  if (a <= is_zero) return s + lambda_eq;
  if (a - Cneg < -is_zero) return -std::fabs(s + lambda_eq);
  return -lambda_eq - s;
}

inline int svm_distribution::feasible_at(int i, double* the_nabla, double* the_lambda) {
  const double a = all_alphas[i];
  const double s = gradient_sum(i);
  const int entry_count = at_bound[i];
  double l = 0;
  if (a < Cneg && a > 0) {
    l = -std::fabs(s + lambda_eq);
    at_bound[i] = 0;
  } else {
    l = a < Cneg ? lambda_eq + s : -lambda_eq - s;
    count_at_bound(i, l >= 0);
  }
  *the_nabla = s;
  *the_lambda = l;
  return entry_count < shrink_const && l < feasible_epsilon ? 1 : 0;
}

}  // namespace marlin

#endif
