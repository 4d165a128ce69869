#include <cmath>
#include <iostream>

#include "common/clock.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_nu_regression.h"

bool svm_nu_regression::restore_subproblem_sums() {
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
      if (verbosity() > 4) {
        std::cout << "WARNING: No SVs, constraint_sum = " << s1 << std::endl;
        std::cout << "              nu-constraint_sum = " << s2 << std::endl;
      }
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

void svm_nu_regression::optimize() {
  const long start = get_time();
  const int n = working_set_size;
  const int v = verbosity();
  qp.n = n;
  double b0 = 0, b1 = 0;
  for (int k = 0; k < n; ++k) {
    const double a = all_alphas[working_set[k]];
    b0 += a;
    b1 += qp.A[k] > 0 ? a : -a;
  }
  qp.b[0] = b0;
  qp.b[1] = b1;
  double old_target = subproblem_objective(primal.data());

  if (is_zero < feasible_epsilon) smo.set_max_allowed_error(feasible_epsilon);
  // With one variable both constraints pin it; the pair solver needs a partner.
  const int result = n >= 2 ? smo.smo_solve_const_sum(qp, primal.data()) : 0;
  lambda_WS = smo.get_lambda_eq();
  lambda_nu_WS = smo.get_lambda_nu();
  if (v > 4) {
    std::cout << "smo ended with result " << result << std::endl;
    std::cout << "lambda_WS = " << lambda_WS << std::endl;
    std::cout << "lambda_nu_WS = " << lambda_nu_WS << std::endl;
  }

  bool error = false;
  if (!restore_subproblem_sums()) {
    old_target = -1e20;
    error = true;
  }
  const double new_target = subproblem_objective(primal.data());
  // Not below the old value, or not a number: no descent.
  if (!(new_target < old_target)) {
    error = true;
    if (v > 4)
      std::cout << "WARNING: no descend (" << old_target << " -> " << new_target << "), stopping"
                << std::endl;
  } else {
    if (old_target - new_target <= parameters->descend)
      error = true;
    else
      target_count = 0;
    if (v > 4)
      std::cout << "descend = " << old_target - new_target << "  (" << old_target << " --> "
                << new_target << ")" << std::endl;
  }

  if (error) {
    ++target_count;
    if (!(new_target < old_target)) {
      for (int k = 0; k < n; ++k) primal[k] = qp.A[k] * all_alphas[working_set[k]];
    }
    // The machine keeps no significant-figure count to report.
    if (v > 4) std::cout << "WARNING: Convergence error, setting sigfig = " << std::endl;
  }
  if (target_count > 50) {
    feasible_epsilon = 1;
    convergence_epsilon *= 2;
    if (v > 0)
      std::cout << "WARNING: reducing KKT precision to " << convergence_epsilon << std::endl;
    target_count = 0;
  }
  if (v > 4) {
    std::cout << "Resulting values:" << std::endl;
    for (int k = 0; k < n; ++k) std::cout << k << ": " << primal[k] << std::endl;
  }
  time_optimize += elapsed(start);
}

// A side without free variable leaves its multiplier combination,
// m+ = lambda_eq + lambda_nu or m- = lambda_nu - lambda_eq, inside an
// interval: a variable at zero on that side needs m >= -g, one at its bound
// m <= -g. With Z the largest -g over the side's zeros (Z1 positive, Z0
// negative, split by alpha_sign) and P, N the largest g at Cneg and at
// -Cpos, the middle of the intervals gives
//   lambda_eq = (Z1 + N - Z0 - P) / 4,  lambda_nu = (Z1 + Z0 - N - P) / 4.
// An end that no variable sets is replaced by the other one, and a side
// with free variables keeps the mean of its free gradients, so that an
// optimum whose support vectors all sit at a bound passes the KKT test.
void svm_nu_regression::estimate_lambdas_at_bounds(double G_pos, int n_pos, double G_neg,
                                                   int n_neg) {
  const double none = -1e20;
  double P = none, N = none, Z0 = none, Z1 = none;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    const double g = nabla(i);
    if (std::fabs(a) <= is_zero) {
      if (alpha_sign(i) >= 1)
        Z1 = std::fmax(Z1, -g);
      else
        Z0 = std::fmax(Z0, -g);
    } else if (a - Cneg >= -is_zero) {
      P = std::fmax(P, g);
    } else if (a + Cpos <= is_zero) {
      N = std::fmax(N, g);
    }
  }
  // One side's m: its free mean, else the middle of [Z, -B].
  auto side = [none](double Z, double B, double G, int n) {
    if (n > 0) return -G / n;
    if (Z == none && B == none) return 0.0;
    if (Z == none) return -B;
    if (B == none) return Z;
    return (Z - B) / 2;
  };
  const double m_pos = side(Z1, P, G_pos, n_pos);
  const double m_neg = side(Z0, N, G_neg, n_neg);
  lambda_eq = (m_pos - m_neg) / 2;
  lambda_nu = (m_pos + m_neg) / 2;
}

int svm_nu_regression::convergence() {
  const long start = get_time();
  const int v = verbosity();
  double A = 0, N = 0, G_pos = 0, G_neg = 0;
  int n_pos = 0, n_neg = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    A += a;
    N += std::fabs(a);
    if (free_positive(a)) {
      G_pos += nabla(i);
      ++n_pos;
    } else if (free_negative(a)) {
      G_neg += nabla(i);
      ++n_neg;
    }
  }
  if (n_pos > 0 && n_neg > 0) {
    // These make g + s lambda_eq + lambda_nu vanish on average on each side.
    lambda_nu = -(G_neg / n_neg + G_pos / n_pos) / 2;
    lambda_eq = -(G_pos / n_pos - G_neg / n_neg) / 2;
    if (target_count > 2) {
      if (v > 4) std::cout << "Re-estimating lambdas from WS" << std::endl;
      double ws_pos = 0, ws_neg = 0;
      int ws_n_pos = 0, ws_n_neg = 0;
      for (int k = 0; k < working_set_size; ++k) {
        const int i = working_set[k];
        const double a = all_alphas[i];
        if (free_positive(a)) {
          ws_pos += nabla(i);
          ++ws_n_pos;
        } else if (free_negative(a)) {
          ws_neg += nabla(i);
          ++ws_n_neg;
        }
      }
      if (ws_n_pos > 0 && ws_n_neg > 0) {
        lambda_nu = -(ws_neg / ws_n_neg + ws_pos / ws_n_pos) / 2;
        lambda_eq = -(ws_pos / ws_n_pos - ws_neg / ws_n_neg) / 2;
      }
      if (target_count > 30 && working_set_size > 0) {
        const int i = working_set[target_count % working_set_size];
        if (v > 4) std::cout << "Setting lambdas to nabla(" << i << ")" << std::endl;
        lambda_eq = alpha_sign(i) < 1 ? nabla(i) : -nabla(i);
        lambda_nu = 0;
      }
    }
    if (v > 3) {
      std::cout << "lambda_eq = " << lambda_eq << std::endl;
      std::cout << "lambda_nu = " << lambda_nu << std::endl;
    }
  } else {
    estimate_lambdas_at_bounds(G_pos, n_pos, G_neg, n_neg);
    if (v > 3) {
      std::cout << "*** no SVs in convergence(), lambda_eq = " << lambda_eq << "." << std::endl;
      std::cout << "                             lambda_nu = " << lambda_nu << "." << std::endl;
    }
  }

  int result = 1;
  if (std::fabs(A + sum_alpha) > convergence_epsilon) {
    if (v > 2) {
      std::cout << "alpha_sum " << A << std::endl;
      std::cout << "sum_alpha " << sum_alpha << std::endl;
      std::cout << "No convergence: equality constraint violated: |" << A + sum_alpha << "| >> 0"
                << std::endl;
    }
    project_to_constraint();
    result = 0;
  }
  if (std::fabs(N + sum_alpha_nu - nu_C) > convergence_epsilon) {
    if (v > 2) {
      std::cout << "alpha_nu_sum " << N << std::endl;
      std::cout << "sum_alpha_nu " << sum_alpha_nu << std::endl;
      std::cout << "No convergence: nu-equality constraint violated: |" << N + sum_alpha_nu - nu_C
                << "| >> 0" << std::endl;
    }
    project_to_constraint();
    result = 0;
  }
  if (result && !multipliers_optimal()) result = 0;
  time_convergence += elapsed(start);
  return result;
}
