#include <cmath>
#include <iostream>
#include <limits>

#include "common/clock.h"
#include "common/console.h"
#include "parameters/parameter_set.h"
#include "trainer/decomposition_solver.h"

namespace marlin {

void decomposition_solver::trace_primal(const char* heading) const {
  if (!traces(4)) return;
  console() << heading << std::endl;
  for (int k = 0; k < qp.n; ++k) console() << k << ": " << primal[k] << std::endl;
}

double decomposition_solver::subproblem_objective(const double* x) const {
  const int n = qp.n;
  double f = 0;
  for (int k = 0; k < n; ++k) {
    double t = 0.5 * qp.H[k * n + k] * x[k];
    for (int j = 0; j < k; ++j) t += x[j] * qp.H[j * n + k];
    f += x[k] * (t + qp.c[k]);
  }
  return f;
}

int decomposition_solver::solve_subproblem(bool with_constraint) {
  // A single variable under the equality constraint cannot move, and the
  // pair solver needs a partner.
  if (with_constraint) return qp.n >= 2 ? smo.smo_solve(qp, primal.data()) : 0;
  return smo.smo_solve_single(qp, primal.data());
}

// Moves member k to the other side: x_k -> -x_k, with the linear term, the
// bound, the sign of row and column k and the quadratic-loss diagonal.
void decomposition_solver::switch_side(int k) {
  const int n = qp.n;
  const double eps = epsilon_neg + epsilon_pos;
  const int old_side = qp.A[k] > 0 ? 1 : -1;
  qp.A[k] = -qp.A[k];
  which_alpha[k] = -which_alpha[k];
  primal[k] = -primal[k];
  qp.c[k] = eps - qp.c[k];
  const int new_side = -old_side;
  qp.u[k] = new_side < 0 ? Cpos : Cneg;
  for (int j = 0; j < n; ++j) {
    if (j == k) continue;
    qp.H[k * n + j] = -qp.H[k * n + j];
    qp.H[j * n + k] = -qp.H[j * n + k];
  }
  if (quadratic_side(old_side)) qp.H[k * n + k] -= quadratic_diagonal(old_side);
  if (quadratic_side(new_side)) {
    qp.H[k * n + k] += quadratic_diagonal(new_side);
    qp.u[k] = 1e20;
  }
}

bool decomposition_solver::quadratic_side(int side) const {
  return side > 0 ? parameters->quadraticLoss_neg != 0 : parameters->quadraticLoss_pos != 0;
}

// Regression variables at zero whose gradient favours the other side are
// switched and the sub-problem solved again; at most three passes.
int decomposition_solver::switch_sides(int result) {
  const int n = qp.n;
  const double eps = epsilon_neg + epsilon_pos;
  for (int pass = 0; pass < 3; ++pass) {
    bool switched = false;
    for (int k = 0; k < n; ++k) {
      if (!(primal[k] < is_zero)) continue;
      double g = eps - qp.c[k];
      for (int j = 0; j < n; ++j) g -= primal[j] * qp.H[k * n + j];
      if (qp.A[k] <= 0)
        g += lambda_WS;
      else
        g -= lambda_WS;
      if (g < -convergence_epsilon) {
        switch_side(k);
        switched = true;
      }
    }
    if (!switched) break;
    result = solve_subproblem(true);
    if (biased) lambda_WS = smo.get_lambda_eq();
  }
  return result;
}

void decomposition_solver::optimize() {
  const long start = get_time();
  const int n = working_set_size;
  qp.n = n;
  double b0 = 0;
  for (int k = 0; k < n; ++k) b0 += all_alphas[working_set[k]];
  qp.b[0] = b0;
  double old_target = subproblem_objective(primal.data());
  solve_working_set();
  double new_target = 0;
  const bool error = descend(b0, old_target, new_target);
  end_step(error, old_target, new_target);
  times.optimize += elapsed(start);
}

void decomposition_solver::solve_working_set() {
  smo.set_max_allowed_error(convergence_epsilon);
  int result = solve_subproblem(biased != 0);
  lambda_WS = biased ? smo.get_lambda_eq() : 0;
  if (!is_pattern) result = switch_sides(result);

  trace(4, "smo ended with result ", result);
  trace(4, "lambda_WS = ", lambda_WS);
  trace_primal("smo: Resulting values:");
}

bool decomposition_solver::descend(double b0, double& old_target, double& new_target) {
  const int n = qp.n;
  double z = is_zero;
  bool error = false;
  // Every retry should put at least one more member on a bound; more
  // retries than members mean the step is stuck (multipliers so large that
  // no width reaches a bound), which counts as a failed step.
  int retries = 0;
  for (;;) {
    const int n_free = biased ? place_on_constraint(b0, z, old_target, error) : n;
    new_target = subproblem_objective(primal.data());
    // Not below the old value (or not a number): no descent. Without the
    // equality constraint a wider is_zero changes nothing, so give up at once.
    if (!(new_target < old_target)) {
      if (n_free < 1 || !biased || ++retries > n) {
        trace(4, "WARNING: no descend (", old_target - new_target, " <= ", parameters->descend,
              "), stopping.");
        return true;
      }
      z = widened_zero();
      if (target_count == 0) z *= 2;
      trace(4, "WARNING: no descend (", old_target - new_target, " <= ", parameters->descend,
            "), adjusting is_zero to ", z);
      trace(4, "new_target = ", new_target);
      continue;
    }
    if (old_target - new_target <= parameters->descend)
      error = true;
    else
      target_count = 0;
    trace(4, "descend = ", old_target - new_target);
    return error;
  }
}

int decomposition_solver::place_on_constraint(double b0, double z, double& old_target, bool& error) {
  const int n = qp.n;
  int n_free = n;
  double s = b0;
  for (int k = 0; k < n; ++k) {
    if (primal[k] <= z) {
      primal[k] = qp.l[k];
      --n_free;
    } else if (qp.u[k] - primal[k] <= z) {
      primal[k] = qp.u[k];
      --n_free;
    }
    s -= qp.A[k] * primal[k];
  }
  if (n_free < 1) {
    if (std::fabs(s) > n * is_zero) {
      trace(4, "WARNING: No SVs, constraint_sum = ", s);
      old_target = -1e20;
      error = true;
    }
  } else {
    s /= n_free;
    trace(4, "adjusting ", n_free, " alphas by ", s);
    for (int k = 0; k < n; ++k)
      if (qp.l[k] < primal[k] && primal[k] < qp.u[k]) primal[k] += s * qp.A[k];
  }
  return n_free;
}

double decomposition_solver::widened_zero() const {
  double nearest = std::numeric_limits<double>::infinity();
  for (int k = 0; k < qp.n; ++k) {
    if (qp.l[k] < primal[k] && primal[k] < qp.u[k]) {
      nearest = std::fmin(nearest, std::fmin(primal[k] - qp.l[k], qp.u[k] - primal[k]));
    }
  }
  // Up to 1e20 as always; members all farther from their bounds than
  // that (multipliers of 1e39 under C 1e40) get their own distance, or
  // no width would ever reach a bound.
  return nearest > 1e20 && std::isfinite(nearest) ? nearest : std::fmin(1e20, nearest);
}

void decomposition_solver::end_step(bool error, double old_target, double new_target) {
  if (error) {
    ++target_count;
    if (!(new_target <= old_target)) {
      for (int k = 0; k < qp.n; ++k) primal[k] = qp.A[k] * all_alphas[working_set[k]];
      trace(4, "WARNING: Convergence error, restoring old primals");
    }
  }
  if (target_count > 50) {
    convergence_epsilon *= 2;
    feasible_epsilon = convergence_epsilon;
    target_count = 0;
  }
}

}  // namespace marlin
