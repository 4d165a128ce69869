#ifndef MARLIN_TRAINER_SVM_NU_H
#define MARLIN_TRAINER_SVM_NU_H

#include <cmath>
#include <utility>
#include <vector>

#include "trainer/svm.h"

namespace marlin {

// What the two nu machines share. Instead of an epsilon (regression) or a
// unit margin (classification), a second equality constraint fixes the sum
// of the multiplier magnitudes, sum_i |alpha_i| = nu_C = nu * C, with every
// bound divided by the number of training examples. Sub-problems keep both sums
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

// The machines derive from it through machine_scans with their own formulas
// and starts.
class svm_nu : public svm, protected nu_state {
 public:
  // Chooses the working set side by side: on each side the candidates
  // with the smallest and with the largest gradient (see the .cpp).
  void calculate_working_set() override;
  // The svm form; under quadratic loss the diagonal term is that of the
  // divided bound, n / (C L), n the size of the training set.
  void update_working_set() override;
  void optimize() override;
  int convergence() override;
  void shrink() override;
  void reset_shrinked() override;
  void project_to_constraint() override;
  void init_optimizer() override;
  void init(bound_kernel* k, const parameter_set& p) override;
  // The svm bias replaced by the midpoint of the two sides' mean of
  // y_i - sum_i over the free variables, or by lambda_eq when a side has
  // none (see the .cpp).
  void compute_bias() override;

  // The nu part of the state, for inspection and for tests that stage one.
  nu_state& nu_variables() { return *this; }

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
  // The optimizer step's pieces: both sums of the working set into qp.b,
  // the objective at the start returned; the solver on both sums, its
  // multipliers kept; whether the step did not descend by `descend`; a
  // failed step counted, its old primals restored if it rose.
  double start_subproblem_sums();
  void solve_with_both_sums();
  bool descent_failed(double old_target, double new_target);
  void end_nu_step(bool error, double old_target, double new_target);
  // The convergence test's pieces: after failed steps, both multipliers
  // from the working set's free members, at last from one member; whether
  // the sums A (of alpha) and N (of |alpha|) meet both constraints,
  // projecting back onto them when not.
  void reestimate_lambdas_from_working_set();
  bool sums_meet_constraints(double A, double N);

  // Appends to the working set up to `count` of the candidates (index,
  // gradient) with the smallest gradients and as many with the largest;
  // returns the number appended.
  int take_extremes(std::vector<std::pair<double, int>>& side, int count);

  // The candidates (gradient, index) of the positive and the negative side
  // while a working set is chosen; kept for their room.
  std::vector<std::pair<double, int>> side_candidates[2];
};

}  // namespace marlin

#endif
