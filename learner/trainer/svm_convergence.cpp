#include <cmath>
#include <limits>

#include "common/clock.h"
#include "trainer/decomposition_solver.h"

namespace marlin {

void decomposition_solver::estimate_lambda_eq(double estimate, int n) {
  trace(3, "lambda_eq = ", n > 0 ? estimate / n : std::numeric_limits<double>::quiet_NaN());
  if (n < 1) {
    lambda_eq = lambda_WS;
    trace(3, "*** no SVs in convergence(), lambda_eq = ", lambda_eq, ".");
  } else {
    lambda_eq = estimate / n;
  }
  if (target_count <= 2) return;
  if (target_count <= 20) {
    lambda_eq = lambda_WS;
    trace(4, "Re-calculated lambda_eq from WS: ", lambda_eq);
    return;
  }
  lambda_eq = ((target_count - 20) * lambda_WS + (40 - target_count) * lambda_eq) / 20;
  trace(4, "Re-Re-calculated lambda from WS: ", lambda_eq);
  if (target_count > 40 && working_set_size > 0) {
    const int i = working_set[target_count % working_set_size];
    lambda_eq = alpha_sign(i) < 1 ? nabla(i) : -nabla(i);
    trace(4, "set lambda_eq to nabla(", i, "): ", lambda_eq);
  }
}

int decomposition_solver::convergence() {
  const long start = get_time();
  int result = 1;
  if (!biased) {
    lambda_eq = 0;
  } else {
    // The classifier meets its bounds exactly, so only the bounds
    // themselves are excluded. The regression treats anything within
    // is_zero of a bound as at the bound (its lambda does): counting such a
    // variable as free here would pull the estimate away from the one that
    // the working sets can ever reach, and training would never converge.
    const double upper = is_pattern ? Cneg : Cneg - is_zero;
    const double lower = is_pattern ? -Cpos : -Cpos + is_zero;
    const free_sums sums = sum_free_gradients(lower, upper);
    const double total = sums.total, estimate = sums.estimate;
    const int n = sums.n_positive + sums.n_negative;
    estimate_lambda_eq(estimate, n);
    if (std::fabs(total + sum_alpha) > convergence_epsilon) {
      project_to_constraint();
      trace(3, "No convergence: equality constraint violated: |", total + sum_alpha, "| >> 0");
      result = 0;
    }
  }
  if (result && !multipliers_optimal()) result = 0;
  times.convergence += elapsed(start);
  return result;
}

}  // namespace marlin
