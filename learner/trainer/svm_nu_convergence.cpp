#include <cmath>

#include "common/clock.h"
#include "trainer/svm_nu.h"

namespace marlin {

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
void svm_nu::estimate_lambdas_at_bounds(double G_pos, int n_pos, double G_neg,
                                                   int n_neg) {
  const double none = bound_extremes::none;
  const bound_extremes e = extremes_at_bounds();
  const double P = e.at_Cneg, N = e.at_Cpos, Z0 = e.zero_negative, Z1 = e.zero_positive;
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

void svm_nu::reestimate_lambdas_from_working_set() {
  trace(4, "Re-estimating lambdas from WS");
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
    trace(4, "Setting lambdas to nabla(", i, ")");
    lambda_eq = alpha_sign(i) < 1 ? nabla(i) : -nabla(i);
    lambda_nu = 0;
  }
}

bool svm_nu::sums_meet_constraints(double A, double N) {
  bool met = true;
  if (std::fabs(A + sum_alpha) > convergence_epsilon) {
    trace(2, "alpha_sum ", A);
    trace(2, "sum_alpha ", sum_alpha);
    trace(2, "No convergence: equality constraint violated: |", A + sum_alpha, "| >> 0");
    project_to_constraint();
    met = false;
  }
  if (std::fabs(N + sum_alpha_nu - nu_C) > convergence_epsilon) {
    trace(2, "alpha_nu_sum ", N);
    trace(2, "sum_alpha_nu ", sum_alpha_nu);
    trace(2, "No convergence: nu-equality constraint violated: |", N + sum_alpha_nu - nu_C,
          "| >> 0");
    project_to_constraint();
    met = false;
  }
  return met;
}

int svm_nu::convergence() {
  const long start = get_time();
  const free_sums sums = sum_free_gradients(-Cpos + is_zero, Cneg - is_zero);
  const double G_pos = sums.positive, G_neg = sums.negative;
  const int n_pos = sums.n_positive, n_neg = sums.n_negative;
  if (n_pos > 0 && n_neg > 0) {
    // These make g + s lambda_eq + lambda_nu vanish on average on each side.
    lambda_nu = -(G_neg / n_neg + G_pos / n_pos) / 2;
    lambda_eq = -(G_pos / n_pos - G_neg / n_neg) / 2;
    if (target_count > 2) reestimate_lambdas_from_working_set();
    trace(3, "lambda_eq = ", lambda_eq);
    trace(3, "lambda_nu = ", lambda_nu);
  } else {
    estimate_lambdas_at_bounds(G_pos, n_pos, G_neg, n_neg);
    trace(3, "*** no SVs in convergence(), lambda_eq = ", lambda_eq, ".");
    trace(3, "                             lambda_nu = ", lambda_nu, ".");
  }
  int result = sums_meet_constraints(sums.total, sums.magnitude) ? 1 : 0;
  if (result && !multipliers_optimal()) result = 0;
  times.convergence += elapsed(start);
  return result;
}

}  // namespace marlin
