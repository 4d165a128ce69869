#ifndef MARLIN_TRAINER_SVM_REGRESSION_H
#define MARLIN_TRAINER_SVM_REGRESSION_H

#include "trainer/svm.h"

// Epsilon-insensitive regression. A variable may switch sides; multipliers
// are compared with their bounds within is_zero.
class svm_regression : public svm {
 public:
  int feasible(int i, double* the_nabla, double* the_lambda) override;
  // sum_i - y_i + epsilon_neg on the positive side,
  // y_i - sum_i + epsilon_pos on the negative side
  double nabla(int i) override;
  double lambda(int i) override;
  // sign of alpha_i; at zero, the side the gradient favours
  int alpha_sign(int i) override;

 protected:
  // At-bound counting of a variable at a C bound with multiplier l.
  void count_at_bound(int i, double l);
};

#endif
