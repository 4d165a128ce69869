#ifndef MARLIN_TRAINER_SVM_DISTRIBUTION_H
#define MARLIN_TRAINER_SVM_DISTRIBUTION_H

#include "trainer/svm_pattern.h"

// Estimates the support of the training distribution (one class): finds
// 0 <= alpha_i <= Cneg with sum_i alpha_i = nu minimising
// 1/2 sum_ij alpha_i alpha_j K(i,j). Every target is 1 and every variable on
// the positive side; after training b = -rho, rho the mean kernel sum of
// the free variables, so f(x) = sum_i alpha_i K(x_i, x) - rho is
// non-negative inside the estimated support.
class svm_distribution : public svm_pattern {
 public:
  // sum_i
  int feasible(int i, double* the_nabla, double* the_lambda) override;
  double nabla(int i) override;
  double lambda(int i) override;
  // always +1
  int alpha_sign(int i) override;
  int convergence() override;
  void init_working_set() override;
  void project_to_constraint() override;
  // "margin = " rho and the share of free variables
  void print_special_statistics() override;
  void init_optimizer() override;
  void init(::kernel* k, const parameter_set& p) override;
  // The statistics with the training bias, then b = -rho.
  svm_result print_statistics() override;

  // What sum_i alpha_i must be.
  double nu_target() const { return nu; }

 protected:
  bool free_variable(double a) const { return is_zero < a && a < Cneg - is_zero; }
  // Mean of sum_i over the free variables and their number.
  double mean_free_sum(int& count) const;

  double nu = 0;  // what sum_i alpha_i must be: the parameter nu, at most 1
};

#endif
