#include <cmath>

#include "common/clock.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_nu.h"

namespace marlin {

bool svm_nu::restore_subproblem_sums() {
  const int n = qp.n;
  const double z = is_zero;
  double s1 = qp.b[0], s2 = qp.b[1];
  for (int k = 0; k < n; ++k) {
    if (primal[k] > z && primal[k] - qp.u[k] >= -z)
      primal[k] = qp.u[k];
    else if (primal[k] <= z)
      primal[k] = qp.l[k];
    s1 -= qp.A[k] * primal[k];
    s2 -= primal[k];
  }
  int p = 0, q = 0;
  for (int k = 0; k < n; ++k) {
    if (!(qp.l[k] < primal[k] && primal[k] < qp.u[k])) continue;
    if (qp.A[k] > 0)
      ++p;
    else
      ++q;
  }
  if (p < 1 || q < 1) {
    if (std::fabs(s1) > z || std::fabs(s2) > z) {
      trace(4, "WARNING: No SVs, constraint_sum = ", s1);
      trace(4, "              nu-constraint_sum = ", s2);
      return false;
    }
    return true;
  }
  // A shift of u on the positive and -w on the negative members changes
  // sum A x by p u + q w and sum x by p u - q w: both come out exactly.
  const double up = (s1 + s2) / (2 * p);
  const double down = (s1 - s2) / (2 * q);
  for (int k = 0; k < n; ++k) {
    if (!(qp.l[k] < primal[k] && primal[k] < qp.u[k])) continue;
    if (qp.A[k] > 0)
      primal[k] += up;
    else
      primal[k] -= down;
  }
  return true;
}

double svm_nu::start_subproblem_sums() {
  const int n = working_set_size;
  qp.n = n;
  double b0 = 0, b1 = 0;
  for (int k = 0; k < n; ++k) {
    const double a = all_alphas[working_set[k]];
    b0 += a;
    b1 += qp.A[k] > 0 ? a : -a;
  }
  qp.b[0] = b0;
  qp.b[1] = b1;
  return subproblem_objective(primal.data());
}

void svm_nu::solve_with_both_sums() {
  if (is_zero < feasible_epsilon) smo.set_max_allowed_error(feasible_epsilon);
  // With one variable both constraints pin it; the pair solver needs a partner.
  const int result = qp.n >= 2 ? smo.smo_solve_const_sum(qp, primal.data()) : 0;
  lambda_WS = smo.get_lambda_eq();
  lambda_nu_WS = smo.get_lambda_nu();
  trace(4, "smo ended with result ", result);
  trace(4, "lambda_WS = ", lambda_WS);
  trace(4, "lambda_nu_WS = ", lambda_nu_WS);
}

bool svm_nu::descent_failed(double old_target, double new_target) {
  // Not below the old value, or not a number: no descent.
  if (!(new_target < old_target)) {
    trace(4, "WARNING: no descend (", old_target, " -> ", new_target, "), stopping");
    return true;
  }
  const bool failed = old_target - new_target <= parameters->descend;
  if (!failed) target_count = 0;
  trace(4, "descend = ", old_target - new_target, "  (", old_target, " --> ", new_target, ")");
  return failed;
}

void svm_nu::end_nu_step(bool error, double old_target, double new_target) {
  if (error) {
    ++target_count;
    if (!(new_target < old_target)) {
      for (int k = 0; k < qp.n; ++k) primal[k] = qp.A[k] * all_alphas[working_set[k]];
    }
    // The machine keeps no significant-figure count to report.
    trace(4, "WARNING: Convergence error, setting sigfig = ");
  }
  if (target_count > 50) {
    feasible_epsilon = 1;
    convergence_epsilon *= 2;
    trace(0, "WARNING: reducing KKT precision to ", convergence_epsilon);
    target_count = 0;
  }
}

void svm_nu::optimize() {
  const long start = get_time();
  double old_target = start_subproblem_sums();
  solve_with_both_sums();
  bool error = false;
  if (!restore_subproblem_sums()) {
    old_target = -1e20;
    error = true;
  }
  const double new_target = subproblem_objective(primal.data());
  if (descent_failed(old_target, new_target)) error = true;
  end_nu_step(error, old_target, new_target);
  trace_primal("Resulting values:");
  times.optimize += elapsed(start);
}

}  // namespace marlin
