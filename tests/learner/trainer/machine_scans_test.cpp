/*
 * Checks that a machine's scans over its variables give exactly what plain loops over the single
 * calls (lambda, nabla, alpha_sign, feasible) give. A staged_state draws 80 reproducible variables
 * from a seed and writes them into a machine with hand-picked bounds and tolerances. The check
 * compares the scans that leave the state alone first, then list_candidates, which changes it and
 * is therefore held against a second machine staged alike. The tests repeat this for five machine
 * types, without a pool and with one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/thread_pool.h"
#include "trainer/svm_distribution.h"
#include "trainer/svm_nu_pattern.h"
#include "trainer/svm_nu_regression.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

namespace {

// The scans of a machine, reachable from the test.
template <class Machine>
struct scan_probe : Machine {
  using Machine::extremes_at_bounds;
  using Machine::list_candidates;
  using Machine::multipliers_optimal;
  using Machine::reached_precision;
  using Machine::rescue_candidate;
  using Machine::sum_free_gradients;
};

// A state that mixes every kind of multiplier: at zero and at either bound,
// within is_zero of them, free on either side. Bounds Cneg = 2 and
// Cpos = 0.5 differ so that a swapped bound shows.
struct staged_state {
  machine_state values;
  std::vector<double> sums;
  std::vector<int> counters;

  staged_state(bool classes, std::uint64_t seed) {
    lcg r(seed);
    // With is_zero = 1e-10, the values 2 - 1e-12 and -0.5 + 1e-12 count as at their bounds and
    // 5e-11 and -5e-11 as zero, while 0.75, -0.25 and 1.5 are free. The lookup below relies on
    // next() staying under 1.
    const double kinds[] = {0, 2, -0.5, 2 - 1e-12, -0.5 + 1e-12, 5e-11, -5e-11, 0.75, -0.25, 1.5};
    for (int i = 0; i < 80; ++i) {
      const double y = classes ? (r.next() < 0.5 ? -1.0 : 1.0) : r.normal();
      double a = kinds[static_cast<int>(r.next() * 10)];
      // A classifier's multiplier has to carry the sign of its class, so a mismatch is mapped to
      // the other side: 1.5 with y = -1 becomes -0.375, still free above -0.5. The bounds are
      // swapped by name because -0.5 divided by -4 would give 0.125, a free value, and no longer a
      // bound.
      if (classes && (a > 0) != (y > 0)) a = a == 2 ? -0.5 : a == -0.5 ? 2 : -a / 4;
      values.alphas.push_back(a);
      values.ys.push_back(y);
      sums.push_back(r.normal() * 0.75);
      // Counters run from 0 to 6 and so lie on both sides of shrink_const = 5.
      counters.push_back(static_cast<int>(r.next() * 7));
    }
  }

  template <class Machine>
  void stage(Machine& m) {
    values.bind(m, sums);
    decomposition_state& s = m.state();
    s.at_bound = counters;
    // Positive multipliers reach up to Cneg, negative ones down to -Cpos.
    s.Cneg = 2;
    s.Cpos = 0.5;
    s.is_zero = 1e-10;
    s.lambda_eq = 0.125;
    s.epsilon_pos = 0.0625;
    s.epsilon_neg = 0.1875;
    s.shrink_const = 5;
    s.to_shrink = 0;
    s.feasible_epsilon = 0.01;
    s.convergence_epsilon = 1e-3;
  }
};

// Machines without nu variables need no further staging; the two nu machines specialise this.
template <class Machine>
void stage_nu(Machine&) {}
template <>
void stage_nu(svm_nu_regression& m) {
  m.nu_variables().lambda_nu = -0.0625;
}
template <>
void stage_nu(svm_nu_pattern& m) {
  m.nu_variables().lambda_nu = -0.0625;
}

// Every scan against the single calls it stands for, one variable after
// the other, on two machines staged alike (feasible changes the state).
// With a pool, the scans run in blocks of 7 variables on 4 threads.
template <class Machine>
void check_scans_match_single_calls(bool classes, thread_pool* pool = nullptr) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    // The same seed twice gives equal but separate data, so changes made by one machine cannot
    // reach the other's expected values.
    staged_state staged(classes, seed), staged_alike(classes, seed);
    scan_probe<Machine> scanned;
    Machine single;
    scanned.set_threads(pool, 7);
    staged.stage(scanned);
    // Machine is named explicitly: deduced from scanned it would be scan_probe<Machine>, which
    // picks the empty primary template and leaves lambda_nu unset.
    stage_nu<Machine>(scanned);
    staged_alike.stage(single);
    stage_nu<Machine>(single);
    const int n = static_cast<int>(staged.sums.size());

    // Pure scans first, on the untouched state.
    const decomposition_state& s = scanned.state();
    bool optimal = true;
    // Starting from 0 makes the expected precision the depth of the worst lambda below zero, or 0
    // if none is negative.
    double lowest = 0;
    for (int i = 0; i < n; ++i) {
      const double l = scanned.lambda(i);
      if (l < -s.convergence_epsilon) optimal = false;
      lowest = std::min(lowest, l);
    }
    EXPECT_EQ(scanned.multipliers_optimal(), optimal);
    EXPECT_EQ(scanned.reached_precision(), 0.0 - lowest);
    // Keeps the precision comparison from passing as 0 against 0.
    EXPECT_LT(lowest, 0);
    // A tolerance one larger than the worst violation must turn the answer to true: with lowest =
    // -0.75 it is 1.75, and no lambda lies below -1.75.
    scanned.state().convergence_epsilon = 1 - lowest;
    EXPECT_TRUE(scanned.multipliers_optimal());
    // Both machines must hold the same tolerances again before their candidates are compared.
    scanned.state().convergence_epsilon = 1e-3;

    // The strict comparisons with these limits leave out multipliers within is_zero of a bound: 2
    // - 1e-12 is above upper = 2 - 1e-10 and not free. The total and magnitude still include it.
    const double lower = -s.Cpos + s.is_zero, upper = s.Cneg - s.is_zero;
    free_sums expected;
    for (int i = 0; i < n; ++i) {
      const double a = s.all_alphas[i];
      expected.total += a;
      expected.magnitude += std::fabs(a);
      if (s.is_zero < a && a < upper) {
        expected.estimate -= scanned.nabla(i);
        expected.positive += scanned.nabla(i);
        ++expected.n_positive;
      } else if (lower < a && a < -s.is_zero) {
        expected.estimate += scanned.nabla(i);
        expected.negative += scanned.nabla(i);
        ++expected.n_negative;
      }
    }
    const free_sums got = scanned.sum_free_gradients(lower, upper);
    // The sums are compared exactly, although rounding depends on the order of addition; a scan
    // that adds in another order than by index may differ in the last bits and fail here.
    EXPECT_EQ(got.total, expected.total);
    EXPECT_EQ(got.magnitude, expected.magnitude);
    EXPECT_EQ(got.estimate, expected.estimate);
    EXPECT_EQ(got.positive, expected.positive);
    EXPECT_EQ(got.negative, expected.negative);
    EXPECT_EQ(got.n_positive, expected.n_positive);
    EXPECT_EQ(got.n_negative, expected.n_negative);

    for (bool increase : {true, false}) {
      // Stays -1 if no multiplier can move in the wanted direction. The strict comparison below
      // keeps the first of equal lambdas.
      int best = -1;
      double best_lambda = 1e20;
      for (int i = 0; i < n; ++i) {
        const double a = s.all_alphas[i];
        // A multiplier qualifies only with more than is_zero of room. On the negative side it may
        // rise towards 0 and fall towards -Cpos, on the positive side rise towards Cneg and fall
        // towards 0. At -0.5 + 1e-12 it can rise but not fall.
        const bool up = scanned.alpha_sign(i) < 1 ? a < -s.is_zero : a - s.Cneg < -s.is_zero;
        const bool down = scanned.alpha_sign(i) < 1 ? a + s.Cpos > s.is_zero : a > s.is_zero;
        if (!(increase ? up : down)) continue;
        if (scanned.lambda(i) < best_lambda) {
          best_lambda = scanned.lambda(i);
          best = i;
        }
      }
      EXPECT_EQ(scanned.rescue_candidate(increase), best) << "increase " << increase;
    }

    bound_extremes e;
    for (int i = 0; i < n; ++i) {
      const double a = s.all_alphas[i], g = scanned.nabla(i);
      // The side of a multiplier near zero comes from alpha_sign, not from its own tiny sign. Each
      // variable feeds at most one extreme; a free one such as 0.75 feeds none.
      double& zero_side = scanned.alpha_sign(i) >= 1 ? e.zero_positive : e.zero_negative;
      if (std::fabs(a) <= s.is_zero)
        zero_side = std::max(zero_side, -g);
      else if (a - s.Cneg >= -s.is_zero)
        e.at_Cneg = std::max(e.at_Cneg, g);
      else if (a + s.Cpos <= s.is_zero)
        e.at_Cpos = std::max(e.at_Cpos, g);
    }
    const bound_extremes got_e = scanned.extremes_at_bounds();
    EXPECT_EQ(got_e.zero_positive, e.zero_positive);
    EXPECT_EQ(got_e.zero_negative, e.zero_negative);
    EXPECT_EQ(got_e.at_Cneg, e.at_Cneg);
    EXPECT_EQ(got_e.at_Cpos, e.at_Cpos);

    // The candidate scan settles counters (and, for the regression,
    // multipliers next to zero) as the calls do.
    scanned.list_candidates();
    std::vector<int> index, side;
    std::vector<double> gradient;
    for (int i = 0; i < n; ++i) {
      double g = 0, l = 0;
      // One call per variable, in index order, because a repeated call could move the counters
      // compared below.
      if (!single.feasible(i, &g, &l)) continue;
      index.push_back(i);
      gradient.push_back(g);
      side.push_back(single.alpha_sign(i));
    }
    const candidate_list& c = scanned.state().candidates;
    // Stops here on a mismatch, since the comparisons below cut the scanned arrays to count
    // entries.
    ASSERT_EQ(c.count, static_cast<int>(index.size()));
    // Some variables must be taken and some refused, or one of the two outcomes would go untested.
    EXPECT_GT(c.count, 0);
    EXPECT_LT(c.count, n);
    EXPECT_EQ(std::vector<int>(c.index.begin(), c.index.begin() + c.count), index);
    EXPECT_EQ(std::vector<double>(c.gradient.begin(), c.gradient.begin() + c.count), gradient);
    EXPECT_EQ(std::vector<int>(c.side.begin(), c.side.begin() + c.count), side);
    EXPECT_EQ(scanned.state().at_bound, single.state().at_bound);
    EXPECT_EQ(scanned.state().to_shrink, single.state().to_shrink);
    EXPECT_EQ(staged.values.alphas, staged_alike.values.alphas);
  }
}

TEST(MachineScans, PatternScansMatchTheSingleCalls) {
  check_scans_match_single_calls<svm_pattern>(true);
}
// Targets are normal draws here, and a multiplier's sign is independent of its target's.
TEST(MachineScans, RegressionScansMatchTheSingleCalls) {
  check_scans_match_single_calls<svm_regression>(false);
}
TEST(MachineScans, DistributionScansMatchTheSingleCalls) {
  check_scans_match_single_calls<svm_distribution>(true);
}
TEST(MachineScans, NuRegressionScansMatchTheSingleCalls) {
  check_scans_match_single_calls<svm_nu_regression>(false);
}
TEST(MachineScans, NuPatternScansMatchTheSingleCalls) {
  check_scans_match_single_calls<svm_nu_pattern>(true);
}
// Since 80 is not a multiple of 7, the last block is a short one of 3 variables.
TEST(MachineScans, ScansInBlocksMatchTheSingleCalls) {
  thread_pool pool(4);
  check_scans_match_single_calls<svm_pattern>(true, &pool);
  check_scans_match_single_calls<svm_regression>(false, &pool);
  check_scans_match_single_calls<svm_distribution>(true, &pool);
  check_scans_match_single_calls<svm_nu_regression>(false, &pool);
  check_scans_match_single_calls<svm_nu_pattern>(true, &pool);
}

}  // namespace

}  // namespace marlin
