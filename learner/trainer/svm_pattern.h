#ifndef MARLIN_TRAINER_SVM_PATTERN_H
#define MARLIN_TRAINER_SVM_PATTERN_H

#include "trainer/svm.h"

// Classifier on targets +1 / -1: the side of a variable is fixed by its
// class, and multipliers are compared with their bounds exactly (the
// sub-problem's lower bound is exactly 0).
class svm_pattern : public svm {
 public:
  int feasible(int i, double* the_nabla, double* the_lambda) override;
  // y_i * sum_i - 1
  double nabla(int i) override;
  double lambda(int i) override;
  // +1 for y_i > 0, else -1
  int alpha_sign(int i) override;
  void init_optimizer() override;
};

#endif
