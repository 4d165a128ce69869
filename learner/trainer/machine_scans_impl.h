#ifndef MARLIN_TRAINER_MACHINE_SCANS_IMPL_H
#define MARLIN_TRAINER_MACHINE_SCANS_IMPL_H

// The definitions of machine_scans, for the file that instantiates one.
// Each loop evaluates the machine's formulas exactly as the single calls
// do, in index order, so a scan gives the doubles the calls would.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "trainer/machine_scans.h"
#include "trainer/variable_blocks.h"

namespace marlin {

namespace machine_scan_sizes {
// Variables per block at least, about two forks and joins of work each
// (a block shorter than that loses): bench/learner/scan_speed.cpp gives
// about 20 ns per variable for the candidate scan with its selection and
// 2 ns for a scan of lambdas on one thread, and some 2.5 us for a fork and
// join of 4 to 8 threads on a quiet machine (more on a busy one).
inline constexpr int min_candidate_entries = 512;
inline constexpr int min_scan_entries = 4096;
// Variables between two looks at whether another block found a violation.
inline constexpr int scan_stride = 256;
}  // namespace machine_scan_sizes

template <class Machine, class Base>
int machine_scans<Machine, Base>::feasible(int i, double* the_nabla, double* the_lambda) {
  Machine& m = self();
  const int before = m.at_bound[i];
  const int result = m.feasible_at(i, the_nabla, the_lambda);
  m.to_shrink += m.reached_shrink(before, i);
  return result;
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
  // Each block lists its candidates from its first slot on; they are moved
  // together after, in block order, which is index order.
  const variable_blocks blocks = m.blocks_of(n, machine_scan_sizes::min_candidate_entries);
  int found[variable_blocks::most];
  int reached[variable_blocks::most];
  // The lists by value: stores through them cannot then alias them.
  blocks.run([&m, index, gradient, side, &found, &reached](int b, int from, int until) {
    int count = from, shrinkable = 0;
    for (int i = from; i < until; ++i) {
      const int before = m.at_bound[i];
      double g = 0, l = 0;
      const int is_candidate = m.feasible_at(i, &g, &l);
      shrinkable += m.reached_shrink(before, i);
      if (!is_candidate) continue;
      index[count] = i;
      gradient[count] = g;
      // After feasible: it may have settled alpha_i, and the side with it.
      side[count] = m.sign_at(i);
      ++count;
    }
    found[b] = count - from;
    reached[b] = shrinkable;
  });
  int count = 0;
  for (int b = 0; b < blocks.count(); ++b) {
    const int from = blocks.from(b);
    if (from != count) {
      std::copy(index + from, index + from + found[b], index + count);
      std::copy(gradient + from, gradient + from + found[b], gradient + count);
      std::copy(side + from, side + from + found[b], side + count);
    }
    count += found[b];
    m.to_shrink += reached[b];
  }
  out.count = count;
}

template <class Machine, class Base>
bool machine_scans<Machine, Base>::multipliers_optimal() {
  Machine& m = self();
  const int n = m.examples_total;
  const double tolerance = -m.convergence_epsilon;
  const variable_blocks blocks = m.blocks_of(n, machine_scan_sizes::min_scan_entries);
  if (blocks.count() == 1) {
    for (int i = 0; i < n; ++i)
      if (m.lambda_at(i) < tolerance) return false;
    return true;
  }
  // Any violation settles it: blocks stop once one is seen anywhere.
  std::atomic<bool> violated{false};
  blocks.run([&](int, int from, int until) {
    for (int i = from; i < until; i += machine_scan_sizes::scan_stride) {
      if (violated.load(std::memory_order_relaxed)) return;
      const int stop = std::min(until, i + machine_scan_sizes::scan_stride);
      for (int j = i; j < stop; ++j) {
        if (m.lambda_at(j) < tolerance) {
          violated.store(true, std::memory_order_relaxed);
          return;
        }
      }
    }
  });
  return !violated.load();
}

template <class Machine, class Base>
double machine_scans<Machine, Base>::reached_precision() {
  Machine& m = self();
  const int n = m.examples_total;
  // std::min keeps the earlier of equal values, so the minima of the blocks
  // taken in order give the one of a single pass, bit for bit (0 or -0).
  const variable_blocks blocks = m.blocks_of(n, machine_scan_sizes::min_scan_entries);
  double lowest_of[variable_blocks::most];
  blocks.run([&](int b, int from, int until) {
    double lowest = 0;
    for (int i = from; i < until; ++i) lowest = std::min(lowest, m.lambda_at(i));
    lowest_of[b] = lowest;
  });
  double lowest = 0;
  for (int b = 0; b < blocks.count(); ++b) lowest = std::min(lowest, lowest_of[b]);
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
  // The first of the least lambdas: per block, then the first block that
  // holds one strictly below the blocks before.
  const variable_blocks blocks = m.blocks_of(n, machine_scan_sizes::min_scan_entries);
  int best_of[variable_blocks::most];
  double lambda_of[variable_blocks::most];
  blocks.run([&](int b, int from, int until) {
    int best = -1;
    double best_lambda = 1e20;
    for (int i = from; i < until; ++i) {
      const double a = m.all_alphas[i];
      const int side = m.sign_at(i);
      if (increase ? !m.can_increase(a, side) : !m.can_decrease(a, side)) continue;
      const double l = m.lambda_at(i);
      if (l < best_lambda) {
        best_lambda = l;
        best = i;
      }
    }
    best_of[b] = best;
    lambda_of[b] = best_lambda;
  });
  int best = -1;
  double best_lambda = 1e20;
  for (int b = 0; b < blocks.count(); ++b) {
    if (best_of[b] >= 0 && lambda_of[b] < best_lambda) {
      best_lambda = lambda_of[b];
      best = best_of[b];
    }
  }
  return best;
}

template <class Machine, class Base>
bound_extremes machine_scans<Machine, Base>::extremes_at_bounds() {
  Machine& m = self();
  const int n = m.examples_total;
  const double z = m.is_zero;
  // fmax over the blocks in order: a maximum of maxima, the same double as
  // one pass gives (fmax picks between equal values by their order alone).
  const variable_blocks blocks = m.blocks_of(n, machine_scan_sizes::min_scan_entries);
  bound_extremes of[variable_blocks::most];
  blocks.run([&](int b, int from, int until) {
    bound_extremes e;
    for (int i = from; i < until; ++i) {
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
    of[b] = e;
  });
  bound_extremes e;
  for (int b = 0; b < blocks.count(); ++b) {
    e.zero_positive = std::fmax(e.zero_positive, of[b].zero_positive);
    e.zero_negative = std::fmax(e.zero_negative, of[b].zero_negative);
    e.at_Cneg = std::fmax(e.at_Cneg, of[b].at_Cneg);
    e.at_Cpos = std::fmax(e.at_Cpos, of[b].at_Cpos);
  }
  return e;
}

}  // namespace marlin

#endif
