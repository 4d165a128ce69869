/*
 * Runs the nu classifier on top of the nu regression machinery. Initialization fixes the cost
 * factor and derives nu_C, the total that the multiplier magnitudes must reach. The start step
 * then keeps the given multipliers if they meet both sums and their class's box, and otherwise
 * spreads nu_C evenly within each class. Later, each sub-problem has the targets taken out of its
 * linear term.
 */
#include "trainer/svm_nu_pattern.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/console.h"
#include "parameters/parameter_set.h"
#include "trainer/machine_scans_impl.h"

namespace marlin {

void svm_nu_pattern::init(bound_kernel* k, const parameter_set& p) {
  svm_nu::init(k, p);
  set_cost_factor(1);
  // Read after set_cost_factor, since nu_C scales with the C in force.
  nu_C = p.nu * costs.C;
}

void svm_nu_pattern::init_optimizer() {
  svm_nu::init_optimizer();
  place_lower_bounds_at_zero();
}

void svm_nu_pattern::update_working_set() {
  svm_nu::update_working_set();
  for (int k = 0; k < working_set_size; ++k) {
    const double y = all_ys[working_set[k]];
    // The regression form carries +y on the negative side and -y on the positive one; adding the
    // opposite cancels it.
    if (qp.A[k] <= 0)
      qp.c[k] -= y;
    else
      qp.c[k] += y;
  }
}

void svm_nu_pattern::init_working_set() {
  const int n = examples_total;
  clear_unset_alphas();
  if (examples->has_alphas()) project_to_constraint();
  sum_alpha_nu = 0;
  int n_neg = 0, n_pos = 0;
  double A = 0, N = 0;
  bool in_box = true;
  for (int i = 0; i < n; ++i) {
    const double a = all_alphas[i];
    if (alpha_sign(i) < 1) {
      ++n_neg;
      in_box = in_box && a <= is_zero && a >= -Cpos - is_zero;
    } else {
      ++n_pos;
      in_box = in_box && a >= -is_zero && a <= Cneg + is_zero;
    }
    A += a;
    N += std::fabs(a);
  }
  // Given multipliers outside their class's box are no feasible start.
  if (!(std::fabs(A) <= is_zero && std::fabs(N - nu_C) <= is_zero && in_box)) {
    // With n = 10, two negatives and nu_C = 0.5, 2 * 2 < 10 * 0.5, so the target drops to 0.4 -
    // is_zero.
    double target = nu_C;
    // Each class can hold at most its count / n; never below zero, which a
    // set of one class would otherwise ask for.
    if (2.0 * n_neg < n * nu_C || 2.0 * n_pos < n * nu_C)
      target = std::max(0.0, 2.0 * std::min(n_neg, n_pos) / n - is_zero);
    // Side costs below 1 shrink the bounds under those shares.
    const double capacity = 2 * std::min(n_neg * Cpos, n_pos * Cneg);
    if (target > capacity + is_zero) target = std::max(0.0, capacity - is_zero);
    if (target != nu_C) {
      nu_C = target;
      console() << "ERROR: nu too large, setting nu = " << nu_C << std::endl;
    }
    // Each class carries nu_C / 2, so the signed sum is zero and the magnitudes add up to nu_C. An
    // empty class never reaches its division.
    for (int i = 0; i < n; ++i) {
      if (alpha_sign(i) < 1)
        all_alphas[i] = -nu_C / (2.0 * n_neg);
      else
        all_alphas[i] = nu_C / (2.0 * n_pos);
    }
    examples->set_has_alphas();
  }
  svm::init_working_set();
}

void svm_nu_pattern::print_special_statistics() {
  print_side_averages("margin = ", "margin+ = ", "margin- = ", true);
}

template class machine_scans<svm_nu_pattern, svm_nu>;

}  // namespace marlin
