#include "trainer/svm_pattern.h"

#include <cmath>

int svm_pattern::alpha_sign(int i) { return all_ys[i] > 0 ? 1 : -1; }

double svm_pattern::nabla(int i) { return all_ys[i] > 0 ? gradient_sum(i) - 1 : -gradient_sum(i) - 1; }

// The classifier's bounds are met exactly: its lower bound is exactly 0 and
// the biased optimizer step places near-bound variables onto the bound.
double svm_pattern::lambda(int i) {
  const double a = all_alphas[i];
  const double g = nabla(i);
  if (a == Cneg) return -lambda_eq - g;
  if (a == 0) return g + alpha_sign(i) * lambda_eq;
  if (a == -Cpos) return lambda_eq - g;
  return -std::fabs(g + alpha_sign(i) * lambda_eq);
}

int svm_pattern::feasible(int i, double* the_nabla, double* the_lambda) {
  const double a = all_alphas[i];
  const int entry_count = at_bound[i];
  const double g = nabla(i);
  const double l = lambda(i);
  *the_nabla = g;
  *the_lambda = l;
  if (a == Cneg || a == 0 || a == -Cpos) {
    if (l >= 0) {
      if (++at_bound[i] == shrink_const) ++to_shrink;
    } else {
      at_bound[i] = 0;
    }
  } else {
    at_bound[i] = 0;
  }
  return entry_count < shrink_const && l < feasible_epsilon ? 1 : 0;
}

void svm_pattern::init_optimizer() {
  svm::init_optimizer();
  for (int k = 0; k < working_set_size; ++k) qp.l[k] = 0;
}
