#ifndef MARLIN_TRAINER_SVM_NU_PATTERN_H
#define MARLIN_TRAINER_SVM_NU_PATTERN_H

#include "trainer/svm_nu_regression.h"

// Classifier on targets +1 / -1 with the nu constraint: C is always 1, so
// sum_i |alpha_i| = nu with every |alpha_i| <= 1 / n, and the dual has no
// linear term. The margin the machine reaches is -lambda_nu.
class svm_nu_pattern : public svm_nu_regression {
 public:
  // sum_i for y_i > 0, else -sum_i
  double nabla(int i) override;
  // +1 for y_i > 0, else -1: the side is fixed by the class
  int alpha_sign(int i) override;
  void init_working_set() override;
  // The nu regression form without the targets in the linear term.
  void update_working_set() override;
  // "margin = " (or "margin+ = " / "margin- = ") from the free variables
  void print_special_statistics() override;
  void init_optimizer() override;
  void init(::kernel* k, const parameter_set& p) override;
};

#endif
