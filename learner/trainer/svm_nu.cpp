#include "trainer/svm_nu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iostream>

#include "common/console.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"

namespace marlin {

void svm_nu::init(bound_kernel* k, const parameter_set& p) {
  svm::init(k, p);
  lambda_nu = 0;
  sum_alpha_nu = 0;
  qp.m = 2;
  epsilon_pos = epsilon_neg = 0;
  // The bounds were taken from the old C; they must follow the new one.
  if (costs.C <= 0) set_cost_factor(1);
  nu_C = p.nu * costs.C;
}

void svm_nu::init_optimizer() {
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

void svm_nu::clear_unset_alphas() {
  if (examples->has_alphas()) return;
  for (int i = 0; i < examples_total; ++i) all_alphas[i] = 0;
}

void svm_nu::project_to_constraint() {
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

void svm_nu::shrink() {
  if (to_shrink <= examples_total / 20) return;
  int last = examples_total;
  shrink_swaps.clear();
  // Unlike the svm form there is no floor at the working-set size, but one
  // variable always stays active.
  for (int i = 0; i < last && last > 1; ++i) {
    if (at_bound[i] < shrink_const) continue;
    sum_alpha += all_alphas[i];
    sum_alpha_nu += std::fabs(all_alphas[i]);
    move_behind(i, --last);
  }
  end_shrink(last);
  trace(3, "shrinked to ", examples_total, " variables");
}

void svm_nu::reset_shrinked() {
  svm::reset_shrinked();
  sum_alpha_nu = 0;
}

void svm_nu::print_side_averages(const char* label, const char* label_pos,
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
      console() << label << (neg_total + pos_total) / count << std::endl;
    } else if (classifier) {
      console() << "ERROR: could not calculate margin." << std::endl;
    } else {
      console() << "ERROR: could not calculate epsilon." << std::endl;
      console() << "0\t0" << std::endl;
    }
    return;
  }
  console() << label_pos << neg_total / neg_count << std::endl;
  console() << label_neg << pos_total / pos_count << std::endl;
}

// Free variables meet y_i - sum_i - b = +e on the positive side and -e on
// the negative side, e being the insensitivity (regression) or minus the
// margin (classification) that the nu constraint fixes. The svm bias
// averages y_i - sum_i over all free variables, which is off by e times the
// imbalance of the two counts; the midpoint of the two side means is not.
// lambda_eq plays the part of b in the KKT conditions.
void svm_nu::compute_bias() {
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

}  // namespace marlin
