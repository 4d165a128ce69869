#include "trainer/svm_regression.h"

#include <cmath>

int svm_regression::alpha_sign(int i) {
  const double a = all_alphas[i];
  if (a > 0) return 1;
  if (a < 0) return -1;
  return gradient_sum(i) - all_ys[i] + lambda_eq <= 0 ? 1 : -1;
}

double svm_regression::nabla(int i) {
  const double a = all_alphas[i];
  if (a > 0 || (a == 0 && alpha_sign(i) > 0)) return gradient_sum(i) - all_ys[i] + epsilon_neg;
  return all_ys[i] - gradient_sum(i) + epsilon_pos;
}

double svm_regression::lambda(int i) {
  const double a = all_alphas[i];
  const double z = is_zero;
  const double s = gradient_sum(i), y = all_ys[i];
  if (a > z) {
    if (a - Cneg >= -z) return -lambda_eq - s + y - epsilon_neg;
    return -std::fabs(nabla(i) + alpha_sign(i) * lambda_eq);
  }
  if (a < -z) {
    if (a + Cpos <= z) return lambda_eq + s - y - epsilon_pos;
    return -std::fabs(nabla(i) + alpha_sign(i) * lambda_eq);
  }
  const double up = s - y + epsilon_neg + lambda_eq;
  const double down = y - s + epsilon_pos - lambda_eq;
  if (a > 0) return up;
  if (a < 0) return down;
  return alpha_sign(i) >= 1 ? up : down;
}

void svm_regression::count_at_bound(int i, double l) {
  if (l >= 0) {
    if (++at_bound[i] == shrink_const) ++to_shrink;
  } else {
    at_bound[i] = 0;
  }
}

int svm_regression::feasible(int i, double* the_nabla, double* the_lambda) {
  const double a = all_alphas[i];
  const double z = is_zero;
  const double s = gradient_sum(i), y = all_ys[i];
  const int entry_count = at_bound[i];
  double g = 0, l = 0;
  if (a - Cneg >= -z) {
    g = s - y + epsilon_neg;
    l = -lambda_eq - g;
    count_at_bound(i, l);
  } else if (std::fabs(a) > z && a + Cpos > z) {
    if (alpha_sign(i) < 1) {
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
    count_at_bound(i, l);
  } else {
    if (a > 0 || (a == 0 && alpha_sign(i) > 0)) {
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
        if (alpha_sign(i) < 1) {
          g = y - s + epsilon_pos;
          l = g - lambda_eq;
        } else {
          g = s - y + epsilon_neg;
          l = g + lambda_eq;
        }
        counted = l >= 0;
      }
      if (counted && ++at_bound[i] == shrink_const) ++to_shrink;
    } else {
      at_bound[i] = 0;
    }
  }
  *the_nabla = g;
  *the_lambda = l;
  return entry_count < shrink_const && l < feasible_epsilon ? 1 : 0;
}
