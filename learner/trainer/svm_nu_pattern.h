#ifndef MARLIN_TRAINER_SVM_NU_PATTERN_H
#define MARLIN_TRAINER_SVM_NU_PATTERN_H

#include "trainer/machine_scans.h"
#include "trainer/svm_nu.h"

namespace marlin {

// Classifier on targets +1 / -1 with the nu constraint: C is always 1, so
// sum_i |alpha_i| = nu with every |alpha_i| <= 1 / n, and the dual has no
// linear term. The margin the machine reaches is -lambda_nu.
class svm_nu_pattern : public machine_scans<svm_nu_pattern, svm_nu> {
 public:
  void init_working_set() override;
  // The nu form without the targets in the linear term.
  void update_working_set() override;
  // "margin = " (or "margin+ = " / "margin- = ") from the free variables
  void print_special_statistics() override;
  void init_optimizer() override;
  void init(bound_kernel* k, const parameter_set& p) override;

  // The formulas (see machine_scans): the nu lambda with the class's
  // gradient and side.
  // +1 for y_i > 0, else -1: the side is fixed by the class, as the
  // gradient is that of the class's side
  int sign_at(int i) const { return all_ys[i] > 0 ? 1 : -1; }
  // sum_i for y_i > 0, else -sum_i
  double nabla_at(int i) const { return all_ys[i] > 0 ? gradient_sum(i) : -gradient_sum(i); }
  double lambda_at(int i) const { return nu_lambda(all_alphas[i], nabla_at(i), sign_at(i)); }
  int feasible_at(int i, double* the_nabla, double* the_lambda) {
    *the_nabla = nabla_at(i);
    *the_lambda = lambda_at(i);
    return feasible_from(i, *the_lambda);
  }
};

}  // namespace marlin

#endif
