#include "trainer/svm_nu_regression.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

#include "parameters/parameter_set.h"
#include "kernels/kernel_cache.h"

void svm_nu_regression::init(::kernel* k, const parameter_set& p) {
  svm::init(k, p);
  lambda_nu = 0;
  sum_alpha_nu = 0;
  qp.m = 2;
  epsilon_pos = epsilon_neg = 0;
  // The bounds were taken from the old C; they must follow the new one.
  if (costs.C <= 0) set_cost_factor(1);
  nu_C = p.nu * costs.C;
}

void svm_nu_regression::init_optimizer() {
  lambda_nu_WS = lambda_nu = sum_alpha_nu = 0;
  qp.m = 2;
  svm::init_optimizer();
  const long long q = working_set_size;
  smo.init(is_zero, convergence_epsilon,
           static_cast<int>(std::min<long long>(10 * q * q, INT_MAX)));
  epsilon_pos = epsilon_neg = 0;
  Cpos /= examples_total;
  Cneg /= examples_total;
  // A quadratic-loss side costs a^2 / (2 C L / n) here: the bound it
  // replaces is divided by n too.
  diagonal_pos *= examples_total;
  diagonal_neg *= examples_total;
}

void svm_nu_regression::update_working_set() {
  svm::update_working_set();
  if (!parameters->quadraticLoss_pos && !parameters->quadraticLoss_neg) return;
  const int n = working_set_size;
  const int size = examples->size();
  for (int k = 0; k < n; ++k) {
    const int side = which_alpha[k] < 0 ? -1 : 1;
    if (quadratic_side(side)) qp.H[k * n + k] += (size - 1) * quadratic_diagonal(side);
  }
}

// A multiplier within is_zero of zero counts as zero here: the optimizer
// step places such variables on the lower bound -is_zero, which would
// otherwise fix their side by the sign of a rounding-sized number and hide
// a violation on the other side for good.
int svm_nu_regression::alpha_sign(int i) {
  const double a = all_alphas[i];
  if (a > is_zero) return 1;
  if (a < -is_zero) return -1;
  const double d = gradient_sum(i) - all_ys[i] + lambda_eq;
  if (d + lambda_nu > 0) return -1;
  if (lambda_nu - d > 0) return 1;
  const int count = i < static_cast<int>(at_bound.size()) ? at_bound[i] : 0;
  return (i + count) % 2 != 0 ? 1 : -1;
}

double svm_nu_regression::nabla(int i) {
  const double s = gradient_sum(i);
  return alpha_sign(i) < 1 ? all_ys[i] - s : s - all_ys[i];
}

double svm_nu_regression::lambda(int i) {
  const double a = all_alphas[i];
  const double t = nabla(i) + alpha_sign(i) * lambda_eq + lambda_nu;
  if (std::fabs(a) <= is_zero) return t;
  if (at_c_bound(a)) return -t;
  return -std::fabs(t);
}

void svm_nu_regression::project_to_constraint() {
  double A = sum_alpha;
  double B = sum_alpha_nu - nu_C;
  int p = 0, q = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    A += a;
    B += std::fabs(a);
    if (free_positive(a)) ++p;
    if (free_negative(a)) ++q;
  }
  if (p <= 0 || q <= 0) return;
  const double shift_pos = (A + B) / (2 * p);
  const double shift_neg = (A - B) / (2 * q);
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    if (free_positive(a))
      all_alphas[i] -= shift_pos;
    else if (free_negative(a))
      all_alphas[i] -= shift_neg;
  }
}

void svm_nu_regression::clear_unset_alphas() {
  if (examples->has_alphas()) return;
  for (int i = 0; i < examples_total; ++i) all_alphas[i] = 0;
}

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
    std::cout << "ERROR: nu too large, setting nu = " << nu_C << std::endl;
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

void svm_nu_regression::shrink() {
  if (to_shrink <= examples_total / 20) return;
  int last = examples_total;
  // Unlike the svm form there is no floor at the working-set size, but one
  // variable always stays active.
  for (int i = 0; i < last && last > 1; ++i) {
    if (at_bound[i] < shrink_const) continue;
    sum_alpha += all_alphas[i];
    sum_alpha_nu += std::fabs(all_alphas[i]);
    --last;
    examples->swap(i, last);
    kernel_values->swap(i, last);
    sum[i] = sum[last];
    at_bound[i] = at_bound[last];
  }
  kernel_values->deactivate(last, examples_total);
  examples_total = last;
  if (verbosity() > 3) std::cout << "shrinked to " << examples_total << " variables" << std::endl;
}

void svm_nu_regression::reset_shrinked() {
  svm::reset_shrinked();
  sum_alpha_nu = 0;
}

void svm_nu_regression::print_side_averages(const char* label, const char* label_pos,
                                            const char* label_neg, bool classifier) {
  const double b = examples->get_b();
  double neg_total = 0, pos_total = 0;
  int neg_count = 0, pos_count = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    const double s = gradient_sum(i), y = all_ys[i];
    if (free_negative(a)) {
      neg_total += classifier ? -s - b : s + b - y;
      ++neg_count;
    } else if (free_positive(a)) {
      pos_total += classifier ? s + b : y - s - b;
      ++pos_count;
    }
  }
  if (costs.Lpos == costs.Lneg || neg_count == 0 || pos_count == 0) {
    const int count = neg_count + pos_count;
    if (count > 0) {
      std::cout << label << (neg_total + pos_total) / count << std::endl;
    } else if (classifier) {
      std::cout << "ERROR: could not calculate margin." << std::endl;
    } else {
      std::cout << "ERROR: could not calculate epsilon." << std::endl;
      std::cout << "0\t0" << std::endl;
    }
    return;
  }
  std::cout << label_pos << neg_total / neg_count << std::endl;
  std::cout << label_neg << pos_total / pos_count << std::endl;
}

void svm_nu_regression::print_special_statistics() {
  print_side_averages("epsilon = ", "epsilon+ = ", "epsilon- = ", false);
}

// Free variables meet y_i - sum_i - b = +e on the positive side and -e on
// the negative side, e being the insensitivity (regression) or minus the
// margin (classification) that the nu constraint fixes. The svm bias
// averages y_i - sum_i over all free variables, which is off by e times the
// imbalance of the two counts; the midpoint of the two side means is not.
// lambda_eq plays the part of b in the KKT conditions.
void svm_nu_regression::compute_bias() {
  svm::compute_bias();
  double pos = 0, neg = 0;
  int n_pos = 0, n_neg = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    const double r = all_ys[i] - gradient_sum(i);
    if (free_positive(a)) {
      pos += r;
      ++n_pos;
    } else if (free_negative(a)) {
      neg += r;
      ++n_neg;
    }
  }
  if (n_pos > 0 && n_neg > 0) {
    examples->set_b((pos / n_pos + neg / n_neg) / 2);
  } else {
    // No free variable on a side: the estimate of the last convergence test
    // lies inside the interval that side's zero and bound variables leave.
    examples->set_b(lambda_eq);
  }
}
