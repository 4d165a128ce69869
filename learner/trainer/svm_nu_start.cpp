#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/console.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_nu_regression.h"

namespace marlin {

void svm_nu_regression::init_working_set() {
  const int n = examples_total;
  const double C = costs.C;
  const int r = n % 2;
  double target = nu_C;
  // Only pairs of opposite multipliers can meet both constraints, each at
  // most C / n in magnitude. Never below zero: a negative target for a sum
  // of magnitudes has no solution at all.
  if ((n - r) * C < n * nu_C) target = std::max(0.0, static_cast<double>(n - r) / n * C - is_zero);
  // Side costs below 1 shrink the bounds further.
  int positives = n / 2;
  const double capacity = start_capacity(&positives);
  if (target > capacity + is_zero) target = std::max(0.0, capacity - is_zero);
  if (target != nu_C) {
    nu_C = target;
    console() << "ERROR: nu too large, setting nu = " << nu_C << std::endl;
  }
  clear_unset_alphas();
  if (examples->has_alphas()) project_to_constraint();
  sum_alpha_nu = 0;
  double total = 0, magnitude = 0;
  bool in_box = true;
  for (int i = 0; i < n; ++i) {
    const double a = all_alphas[i];
    total += a;
    magnitude += std::fabs(a);
    // Given multipliers that the projection pushed out of the box are no
    // feasible start either.
    in_box = in_box && a <= Cneg + is_zero && a >= -Cpos - is_zero;
  }
  if (std::fabs(total) > is_zero || std::fabs(magnitude - nu_C) > is_zero || !in_box) {
    // The pairs reach nu_C / (n - r) each once projected; beyond the
    // smaller bound they would leave the box.
    if (n - r > 0 && nu_C / (n - r) <= std::min(Cpos, Cneg) + is_zero)
      make_paired_start();
    else
      make_uneven_start(positives);
    examples->set_has_alphas();
  }
  svm::init_working_set();
}

// With bounds Cneg above and Cpos below, p positive and n - p negative
// multipliers carry at most 2 min(p Cneg, (n - p) Cpos) of sum |alpha|:
// the largest of these over p, and the p that gives it.
double svm_nu_regression::start_capacity(int* positives) const {
  const int n = examples_total;
  double capacity = 0;
  for (int p = 1; p < n; ++p) {
    const double c = 2 * std::min(p * Cneg, (n - p) * Cpos);
    if (c > capacity) {
      capacity = c;
      *positives = p;
    }
  }
  return capacity;
}

void svm_nu_regression::make_paired_start() {
  const int n = examples_total;
  const double v = nu_C / n;
  for (int k = 0; k < n; ++k) all_alphas[k] = 0;
  for (int k = 0; k < n / 2; ++k) {
    all_alphas[k] = v;
    all_alphas[n - 1 - k] = -v;
  }
}

void svm_nu_regression::make_uneven_start(int positives) {
  const int n = examples_total;
  for (int k = 0; k < n; ++k)
    all_alphas[k] = k < positives ? nu_C / (2.0 * positives) : -nu_C / (2.0 * (n - positives));
}

}  // namespace marlin
