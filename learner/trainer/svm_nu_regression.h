#ifndef MARLIN_TRAINER_SVM_NU_REGRESSION_H
#define MARLIN_TRAINER_SVM_NU_REGRESSION_H

#include <cmath>
#include <utility>
#include <vector>

#include "trainer/machine_scans.h"
#include "trainer/svm.h"

namespace marlin {

// Regression whose insensitivity is found by the machine: instead of an
// epsilon, a second equality constraint fixes the sum of the multiplier
// magnitudes, sum_i |alpha_i| = nu_C = nu * C, with every bound divided by
// the number of training examples. Sub-problems keep both sums
// (smo_solve_const_sum); the multiplier of the second constraint,
// lambda_nu, plays the part of epsilon in the KKT conditions:
//   free variables    g_i + s_i lambda_eq + lambda_nu = 0,
// g_i the gradient on the side s_i the variable is on.
// What the nu machines add to the decomposition state.
struct nu_state {
  double lambda_nu = 0;     // estimate of the multiplier of sum_i |alpha_i| = nu_C
  double lambda_nu_WS = 0;  // that multiplier as the last sub-problem gave it
  double sum_alpha_nu = 0;  // sum of |alpha| over the shrunk variables
  double nu_C = 0;          // what sum_i |alpha_i| must be: nu C, or less when nu is too large
};

class svm_nu_regression : public machine_scans<svm_nu_regression, svm>, protected nu_state {
 public:
  // Chooses the working set side by side: on each side the candidates
  // with the smallest and with the largest gradient (see the .cpp).
  void calculate_working_set() override;
  // The svm form; under quadratic loss the diagonal term is that of the
  // divided bound, n / (C L), n the size of the training set.
  void update_working_set() override;
  void optimize() override;
  int convergence() override;
  void init_working_set() override;
  void shrink() override;
  void reset_shrinked() override;
  void project_to_constraint() override;
  // "epsilon = " (or "epsilon+ = " / "epsilon- = ") from the free variables
  void print_special_statistics() override;
  void init_optimizer() override;
  void init(bound_kernel* k, const parameter_set& p) override;
  // The svm bias replaced by the midpoint of the two sides' mean of
  // y_i - sum_i over the free variables, or by lambda_eq when a side has
  // none (see the .cpp).
  void compute_bias() override;

  // The nu part of the state, for inspection and for tests that stage one.
  nu_state& nu_variables() { return *this; }

  // The formulas (see machine_scans).
  // sign of alpha_i; within is_zero of zero the side the gradient favours,
  // alternating with the at-bound counter when neither does
  int sign_at(int i) const;
  // y_i - sum_i on the negative side, sum_i - y_i on the positive side
  double nabla_at(int i) const;
  double lambda_at(int i) const { return nu_lambda(all_alphas[i], nabla_at(i), sign_at(i)); }
  int feasible_at(int i, double* the_nabla, double* the_lambda) {
    *the_nabla = nabla_at(i);
    *the_lambda = lambda_at(i);
    return feasible_from(i, *the_lambda);
  }

 protected:
  // Free on the positive side: is_zero < a < Cneg - is_zero.
  bool free_positive(double a) const { return is_zero < a && a < Cneg - is_zero; }
  // Free on the negative side: -Cpos + is_zero < a < -is_zero.
  bool free_negative(double a) const { return -Cpos + is_zero < a && a < -is_zero; }
  // lambda of a variable of multiplier a with gradient g on side s: -|t|,
  // t or -t for free, zero and bound variables, t = g + s lambda_eq + lambda_nu.
  double nu_lambda(double a, double g, int s) const {
    const double t = g + s * lambda_eq + lambda_nu;
    if (std::fabs(a) <= is_zero) return t;
    if (at_c_bound(a)) return -t;
    return -std::fabs(t);
  }
  // Multipliers of a set that carries none are taken as zero.
  void clear_unset_alphas();
  // Largest sum |alpha| that a start with Sigma alpha = 0 inside the box can
  // carry, and the number of positive multipliers it takes (see the .cpp).
  double start_capacity(int* positives) const;
  // Start points meeting both sums: +-nu_C / n in pairs from both ends, 0 in
  // the middle for odd n; or, when a side cost below 1 makes the bounds too
  // small for that, the first `positives` multipliers positive and the rest
  // negative, each side carrying nu_C / 2.
  void make_paired_start();
  void make_uneven_start(int positives);
  // Estimates when a side has no free variable (see the .cpp); G and n are
  // the sums of free gradients and the free counts of the two sides.
  void estimate_lambdas_at_bounds(double G_pos, int n_pos, double G_neg, int n_neg);
  // Average of the negative-side and the positive-side terms of the free
  // variables, printed under the machine's labels.
  void print_side_averages(const char* label, const char* label_pos, const char* label_neg,
                           bool classifier);
  // Places members near a bound onto it and shifts the free ones so that
  // both sums of the sub-problem are back at b[0], b[1]; false when a side
  // has no free member and the sums are off by more than is_zero.
  bool restore_subproblem_sums();

  // Appends to the working set up to `count` of the candidates (index,
  // gradient) with the smallest gradients and as many with the largest;
  // returns the number appended.
  int take_extremes(std::vector<std::pair<double, int>>& side, int count);

  // The candidates (gradient, index) of the positive and the negative side
  // while a working set is chosen; kept for their room.
  std::vector<std::pair<double, int>> side_candidates[2];
};

// A multiplier within is_zero of zero counts as zero here: the optimizer
// step places such variables on the lower bound -is_zero, which would
// otherwise fix their side by the sign of a rounding-sized number and hide
// a violation on the other side for good.
inline int svm_nu_regression::sign_at(int i) const {
  const double a = all_alphas[i];
  if (a > is_zero) return 1;
  if (a < -is_zero) return -1;
  const double d = gradient_sum(i) - all_ys[i] + lambda_eq;
  if (d + lambda_nu > 0) return -1;
  if (lambda_nu - d > 0) return 1;
  const int count = i < static_cast<int>(at_bound.size()) ? at_bound[i] : 0;
  return (i + count) % 2 != 0 ? 1 : -1;
}

inline double svm_nu_regression::nabla_at(int i) const {
  const double s = gradient_sum(i);
  return sign_at(i) < 1 ? all_ys[i] - s : s - all_ys[i];
}

}  // namespace marlin

#endif
