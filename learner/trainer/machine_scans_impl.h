#ifndef MARLIN_TRAINER_MACHINE_SCANS_IMPL_H
#define MARLIN_TRAINER_MACHINE_SCANS_IMPL_H

// The definitions of machine_scans, for the file that instantiates one.
// Each loop evaluates the machine's formulas exactly as the single calls
// do, in index order, so a scan gives the doubles the calls would.

#include <algorithm>
#include <cmath>

#include "trainer/machine_scans.h"

template <class Machine, class Base>
int machine_scans<Machine, Base>::feasible(int i, double* the_nabla, double* the_lambda) {
  return self().feasible_at(i, the_nabla, the_lambda);
}

template <class Machine, class Base>
double machine_scans<Machine, Base>::nabla(int i) {
  return self().nabla_at(i);
}

template <class Machine, class Base>
double machine_scans<Machine, Base>::lambda(int i) {
  return self().lambda_at(i);
}

template <class Machine, class Base>
int machine_scans<Machine, Base>::alpha_sign(int i) {
  return self().sign_at(i);
}

template <class Machine, class Base>
void machine_scans<Machine, Base>::list_candidates() {
  Machine& m = self();
  const int n = m.examples_total;
  candidate_list& out = m.candidates;
  out.reserve(n);
  int* const index = out.index.data();
  double* const gradient = out.gradient.data();
  int* const side = out.side.data();
  int count = 0;
  for (int i = 0; i < n; ++i) {
    double g = 0, l = 0;
    if (!m.feasible_at(i, &g, &l)) continue;
    index[count] = i;
    gradient[count] = g;
    // After feasible: it may have settled alpha_i, and the side with it.
    side[count] = m.sign_at(i);
    ++count;
  }
  out.count = count;
}

template <class Machine, class Base>
bool machine_scans<Machine, Base>::multipliers_optimal() {
  Machine& m = self();
  const int n = m.examples_total;
  const double tolerance = -m.convergence_epsilon;
  for (int i = 0; i < n; ++i)
    if (m.lambda_at(i) < tolerance) return false;
  return true;
}

template <class Machine, class Base>
double machine_scans<Machine, Base>::reached_precision() {
  Machine& m = self();
  const int n = m.examples_total;
  double lowest = 0;
  for (int i = 0; i < n; ++i) lowest = std::min(lowest, m.lambda_at(i));
  // 0 - x rather than -x: a fully optimal run reports 0, not "-0".
  return 0.0 - lowest;
}

template <class Machine, class Base>
free_sums machine_scans<Machine, Base>::sum_free_gradients(double lower, double upper) {
  Machine& m = self();
  const int n = m.examples_total;
  const double z = m.is_zero;
  const double* const alphas = m.all_alphas;
  free_sums s;
  for (int i = 0; i < n; ++i) {
    const double a = alphas[i];
    s.total += a;
    s.magnitude += std::fabs(a);
    if (z < a && a < upper) {
      const double g = m.nabla_at(i);
      s.estimate -= g;
      s.positive += g;
      ++s.n_positive;
    } else if (lower < a && a < -z) {
      const double g = m.nabla_at(i);
      s.estimate += g;
      s.negative += g;
      ++s.n_negative;
    }
  }
  return s;
}

template <class Machine, class Base>
int machine_scans<Machine, Base>::rescue_candidate(bool increase) {
  Machine& m = self();
  const int n = m.examples_total;
  int best = -1;
  double best_lambda = 1e20;
  for (int i = 0; i < n; ++i) {
    const double a = m.all_alphas[i];
    const int side = m.sign_at(i);
    if (increase ? !m.can_increase(a, side) : !m.can_decrease(a, side)) continue;
    const double l = m.lambda_at(i);
    if (l < best_lambda) {
      best_lambda = l;
      best = i;
    }
  }
  return best;
}

template <class Machine, class Base>
bound_extremes machine_scans<Machine, Base>::extremes_at_bounds() {
  Machine& m = self();
  const int n = m.examples_total;
  const double z = m.is_zero;
  bound_extremes e;
  for (int i = 0; i < n; ++i) {
    const double a = m.all_alphas[i];
    const double g = m.nabla_at(i);
    if (std::fabs(a) <= z) {
      if (m.sign_at(i) >= 1)
        e.zero_positive = std::fmax(e.zero_positive, -g);
      else
        e.zero_negative = std::fmax(e.zero_negative, -g);
    } else if (a - m.Cneg >= -z) {
      e.at_Cneg = std::fmax(e.at_Cneg, g);
    } else if (a + m.Cpos <= z) {
      e.at_Cpos = std::fmax(e.at_Cpos, g);
    }
  }
  return e;
}

#endif
