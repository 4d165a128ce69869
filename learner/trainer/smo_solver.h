#ifndef MARLIN_TRAINER_SMO_SOLVER_H
#define MARLIN_TRAINER_SMO_SOLVER_H

#include <memory>

#include "trainer/quadratic_problem.h"

namespace marlin {

// Sequential minimal optimisation of a quadratic_problem over a box, moving
// one pair of variables at a time (one variable when there is no equality
// constraint). Works in place on the caller's x; raises and prints nothing.
//
// Violation of variable i with g = H x + c, sigma_i = A_i, lambda = lambda_eq
// and nu = lambda_nu (each 0 where the entry point has no such constraint):
//   x_i <= l_i:      -(g_i + nu + sigma_i lambda)
//   x_i >= u_i:        g_i + nu + sigma_i lambda
//   otherwise:       |g_i + nu + sigma_i lambda|
//
// Result codes: 0 converged (largest violation <= max_allowed_error, checked
// over every variable at the returned point); 1 or 2 iteration limit reached:
// smo_solve gives 2 when its last pass moved no pair, smo_solve_single 2 when
// its last step moved, smo_solve_const_sum 2 when no pair moved; the latter
// adds 1 when the objective ended above its start.
class smo_solver {
 public:
  smo_solver() = default;
  smo_solver(const smo_solver&) = delete;
  smo_solver& operator=(const smo_solver&) = delete;

  // Sets the placing distance, the accepted violation and the iteration limit.
  void init(double new_is_zero, double new_max_allowed_error, int new_max_iteration);

  // Taken only when new_max_allowed_error > 0.
  void set_max_allowed_error(double new_max_allowed_error);

  // One equality constraint: keeps sum A_i x_i.
  int smo_solve(const quadratic_problem& problem, double* x);
  // No equality constraint; lambda_eq becomes 0.
  int smo_solve_single(const quadratic_problem& problem, double* x);
  // Two equality constraints: keeps sum A_i x_i and sum x_i.
  int smo_solve_const_sum(const quadratic_problem& problem, double* x);

  // Multiplier estimates belonging to the point the last solve returned.
  double get_lambda_eq() const { return lambda_eq; }
  double get_lambda_nu() const { return lambda_nu; }

  // The steps below work on the problem and x bound by the last solve (or
  // by bind). They are public so that each can be checked on its own.

  // Binds problem and x and sets grad = c + H x (c_i first, then j ascending).
  void bind(const quadratic_problem& problem, double* x);

  // Exact minimiser along x_i += A_i t, x_j -= A_j t (i the partner, j the
  // first index); undone when it would raise the objective.
  // Returns 1 when a variable moved by more than is_zero.
  int minimize_ij(int i, int j);

  // Exact minimiser of the objective in x_i alone, clipped to [l_i, u_i].
  // Returns 1 when x_i moved by more than is_zero.
  int minimize_i(int i);

  // lambda_eq from the free variables, else from the bound ones.
  void calc_lambda_eq();

  // lambda_eq and lambda_nu for the two-constraint problem, from one
  // multiplier per side (see smo_solver.cpp).
  void calc_lambda_nu();

  // Violation of variable i under the current estimates (see above).
  double violation(int i) const;

  // Gradient buffer, for inspection.
  const double* get_grad() const { return grad.get(); }
  int get_grad_size() const { return grad_size; }

  double get_is_zero() const { return is_zero; }
  double get_max_allowed_error() const { return max_allowed_error; }
  int get_max_iteration() const { return max_iteration; }

 private:
  bool bind_arrays(const quadratic_problem& problem, double* new_x);
  // Binds like bind, with grad = (H x) + c; returns the objective at x.
  double bind_const_sum(const quadratic_problem& problem, double* new_x);
  double objective() const;
  void keep_in_box(double& value, double old_value, int i) const;
  // True when no violation exceeds max_allowed_error (nor is not a number).
  bool converged_here() const;
  int solve_pinned();
  static int unreadable_result(const quadratic_problem& problem);
  double side_multiplier(double side) const;
  // The same step as minimize_ij, for indices the solve loop already checked.
  int pair_step(int i, int j);
  // The gradient after x_i and x_j moved by -di and -dj, with the free sum.
  void move_gradient(int i, int j, double di, double dj);
  int single_step(int i);
  // smo_solve's pieces. The variable of largest violation, the lower index
  // on ties, `skip` passed over; V its violation, found whether any beat
  // -infinite_bound (else 0).
  int most_violating(int skip, double& V, bool& found) const;
  // The partner of a whose -A_i g_i lies farthest from w, passing over
  // those at a bound that a sits at too.
  int partner_of(int a, double w) const;
  // Pair steps of a with b and the members after it until one moves; how
  // many were tried, n at most (stuck).
  int step_with_partners(int a, int b);
  // smo_solve_const_sum's pieces. The pair of one selection and what the
  // next selection starts from.
  struct const_sum_choice {
    int a = 0, b = 1;            // the pair
    int pos = 1, neg = 1;        // the least violating positive and negative member
    int last_a = -1, last_b = -1;
    double side = 1;             // sign of the A_a sought, alternating
    double V = -1e20;            // the largest violation
  };
  // a: the most violating member of the side (else the one after the last
  // a), b: the least violating member of a's sign other than the last b.
  void choose_const_sum_pair(const_sum_choice& c) const;
  // Pair steps of a with b and the members after it of the same sign until
  // one moves; 1 when none did.
  int step_with_same_sign(int a, int b);
  // The same estimate as calc_lambda_eq, with the free sum kept by pair_step.
  void lambda_eq_here();
  void note_where(int i);
  void note_where(int i, double xi, double li, double ui);
  void note_where_all();

  // Per variable: which bound tests x passes, kept in step with x so that the
  // scans compare once per change instead of once per pass.
  enum : unsigned char { at_lower = 1, at_upper = 2, is_free = 4 };

  const quadratic_problem* qp = nullptr;
  double* x = nullptr;
  std::unique_ptr<double[]> grad;
  int grad_size = 0;
  std::unique_ptr<unsigned char[]> where;
  std::unique_ptr<double[]> violation_signs;  // two per variable, see note_where
  // Sum of -A_i g_i and count over the free variables, as calc_lambda_eq
  // forms them, left by the last gradient update.
  double free_sum = 0;
  int free_count = 0;
  bool free_sum_valid = false;
  double lambda_eq = 0;
  double lambda_nu = 0;
  double is_zero = 1e-10;
  double max_allowed_error = 0.001;
  int max_iteration = 10000;
};

}  // namespace marlin

#endif
