/*
 * Drives the optimizer's steps one at a time, without the training loop, and checks the state they
 * leave behind. The prepared fixture binds the kernel and the examples to a machine and brings it
 * to its first working set. From there a step is optimize, then put_optimizer_values, after which
 * multipliers and sums can be read; calculate_working_set and update_working_set then set up the
 * next one. The tests cover the quadratic subproblem's terms, the tolerance after repeated
 * failures, the equality constraint and bounds, and the exact order in which the sums are updated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

namespace {

// The training preamble without the loop: bound set, optimizer state and
// the first working set (examples 0, 1, ... in order).
template <class probe>
struct prepared {
  std::unique_ptr<example_set> set;
  bound_kernel k{kernel_dot()};
  parameter_set p;
  // Declared last and so destroyed first, while the kernel and the examples it was given pointers
  // to still exist.
  probe m;
  // Parameters in p have to be set before this call, which hands them to the kernel cache and the
  // machine. The kernel is initialised on the set before the machine receives it.
  void start(const std::vector<dense_row>& rows) {
    set = make_set(rows);
    k.init(p.kernel_cache, set.get());
    m.init(&k, p);
    m.bind_set(set.get());
    m.init_optimizer();
    m.init_working_set();
  }
};

// The pos flag concerns the negative examples, whose bound is Cpos, and the neg flag the positive
// ones, bounded by Cneg.
struct subproblem_case {
  std::string name;
  int quadratic_pos, quadratic_neg;
};

// Examples x = 1, 2, -1, -3 with targets +1, +1, -1, -1; multipliers
// 0.5, 0, -0.25, 0 and kernel sums written in by hand.
TEST(UpdateWorkingSet, SignsLinearTermsBoundsAndQuadraticLoss) {
  const std::vector<subproblem_case> cases = {
      {"linear loss", 0, 0},
      {"quadratic loss on the negative examples' side", 1, 0},
      {"quadratic loss on both sides", 1, 1},
  };
  for (const subproblem_case& c : cases) {
    SCOPED_TRACE(c.name);
    prepared<svm_pattern> f;
    f.p.is_pattern = 1;
    f.p.scale_y = 0;
    f.p.C = 2;
    f.p.Lpos = 0.5;
    f.p.Lneg = 4;
    // All four examples fit into the working set, so the subproblem covers the whole problem.
    f.p.working_set_size = 4;
    f.p.quadraticLoss_pos = c.quadratic_pos;
    f.p.quadraticLoss_neg = c.quadratic_neg;
    f.start({{{1}, 1}, {{2}, 1}, {{-1}, -1}, {{-3}, -1}});
    svm_pattern& m = f.m;
    const std::vector<double> x = {1, 2, -1, -3}, y = {1, 1, -1, -1}, a = {0.5, 0, -0.25, 0};
    // The working set's own share of the sums is 0.75 * x, that is 0.75, 1.5, -0.75 and -2.25. The
    // last two sums differ from it on purpose, so that the remainder shows in the linear term: for
    // example 2 it is -1 + 0.5 - 0.75 = -1.25.
    const std::vector<double> s = {0.75, 1.5, -0.5, 2};
    for (int i = 0; i < 4; ++i) {
      m.state().all_alphas[i] = a[i];
      m.state().sum[i] = s[i];
    }
    // Replaces the selection made by start, so that position k in the subproblem is example k and
    // its side follows its target.
    for (int k = 0; k < 4; ++k) {
      m.state().working_set[k] = k;
      m.state().which_alpha[k] = y[k] > 0 ? 1 : -1;
    }
    m.update_working_set();
    // Quadratic loss lifts the upper bound to 1e20; otherwise it is C times the side's factor, 1
    // for negative and 8 for positive examples.
    const double Cpos = c.quadratic_pos ? 1e20 : 2 * 0.5;
    const double Cneg = c.quadratic_neg ? 1e20 : 2 * 4;
    for (int k = 0; k < 4; ++k) {
      double share = 0;
      for (int j = 0; j < 4; ++j) share += a[j] * x[k] * x[j];
      const bool positive = y[k] > 0;
      EXPECT_EQ(m.state().qp.A[k], positive ? 1 : -1);
      EXPECT_DOUBLE_EQ(m.state().qp.c[k], positive ? -y[k] + s[k] - share : y[k] - s[k] + share);
      // The subproblem works with nonnegative variables: multiplier -0.25 enters as 0.25, and A
      // carries its sign.
      EXPECT_EQ(m.state().primal[k], positive ? a[k] : -a[k]);
      EXPECT_EQ(m.state().qp.u[k], positive ? Cneg : Cpos);
      EXPECT_EQ(m.state().qp.l[k], 0);
      for (int j = 0; j < 4; ++j) {
        const double K = x[k] * x[j];
        // Flipping the negative side's variables flips the sign of mixed pairs: examples 0 and 2
        // have K = -1 and so the entry 1.
        double expected = (y[k] > 0) == (y[j] > 0) ? K : -K;
        if (j == k) {
          // The diagonal grows by the reciprocal of the bound that the linear loss would have: 1/8
          // for positive examples, 1 for negative ones.
          if (positive && c.quadratic_neg) expected += 1 / (2.0 * 4);
          if (!positive && c.quadratic_pos) expected += 1 / (2.0 * 0.5);
        }
        EXPECT_DOUBLE_EQ(m.state().qp.H[k * 4 + j], expected) << k << "," << j;
      }
    }
  }
}

// The regression's subproblem variables may go below zero by is_zero, while the classifier's stop
// at exactly 0. Both limits are in place as soon as start returns.
TEST(Optimize, RegressionLowerBoundAndClassifierLowerBound) {
  prepared<svm_regression> r;
  r.p.scale_y = 0;
  r.p.C = 1;
  r.start({{{1}, 1}, {{2}, 3}, {{3}, 2}});
  for (int k = 0; k < r.m.state().working_set_size; ++k) EXPECT_EQ(r.m.state().qp.l[k], -r.p.is_zero);
  prepared<svm_pattern> c;
  c.p.is_pattern = 1;
  c.p.scale_y = 0;
  c.p.C = 1;
  c.start({{{1}, 1}, {{2}, 1}, {{-1}, -1}});
  for (int k = 0; k < c.m.state().working_set_size; ++k) EXPECT_EQ(c.m.state().qp.l[k], 0);
}

// With an unreachable "descend" every step counts as failed; the 51st in a
// row doubles the KKT tolerance and starts the count again.
TEST(Optimize, FiftyOneFailedStepsDoubleTheTolerance) {
  prepared<svm_pattern> f;
  f.p.is_pattern = 1;
  f.p.scale_y = 0;
  f.p.C = 1;
  f.p.descend = 1e10;
  f.p.verbosity = 0;
  f.start(two_clouds(30, 9));
  svm_pattern& m = f.m;
  const double tolerance = f.p.convergence_epsilon;
  for (int step = 1; step <= 51; ++step) {
    m.optimize();
    m.put_optimizer_values();
    // Up to the 50th failure only the count moves; the values after the 51st are checked behind
    // the loop.
    if (step <= 50) {
      ASSERT_EQ(m.state().target_count, step);
      ASSERT_EQ(m.state().convergence_epsilon, tolerance);
    }
    // The next working set has to be chosen before the subproblem is rebuilt from it.
    m.calculate_working_set();
    m.update_working_set();
  }
  EXPECT_EQ(m.state().target_count, 0);
  EXPECT_EQ(m.state().convergence_epsilon, 2 * tolerance);
  EXPECT_EQ(m.state().feasible_epsilon, 2 * tolerance);
}

// Every accepted step keeps the working set's sum of multipliers.
TEST(Optimize, StepsKeepTheEqualityConstraint) {
  prepared<svm_regression> f;
  f.p.scale_y = 0;
  f.p.C = 2;
  f.p.epsilon_pos = f.p.epsilon_neg = 0.1;
  f.p.verbosity = 0;
  f.start(noisy_curve(25, 4));
  svm_regression& m = f.m;
  for (int step = 0; step < 30; ++step) {
    double before = 0;
    // Summing over all examples serves as well as over the working set, because the multipliers
    // outside it should not move.
    for (int i = 0; i < m.state().examples_total; ++i) before += m.state().all_alphas[i];
    m.optimize();
    m.put_optimizer_values();
    double after = 0;
    for (int i = 0; i < m.state().examples_total; ++i) after += m.state().all_alphas[i];
    // The constraint may drift by rounding, but the bounds below are checked without any
    // tolerance.
    ASSERT_NEAR(after, before, 1e-9) << step;
    for (int i = 0; i < m.state().examples_total; ++i) {
      ASSERT_LE(m.state().all_alphas[i], m.state().Cneg);
      ASSERT_GE(m.state().all_alphas[i], -m.state().Cpos);
    }
    m.calculate_working_set();
    m.update_working_set();
  }
}

}  // namespace

namespace {

// A step adds each changed multiplier's kernel row to the sums, from the
// last working-set member to the first, each entry taking its products one
// after the other: the sums must be exactly those of that order.
TEST(Optimize, SumsTakeTheChangedRowsInWorkingSetOrder) {
  prepared<svm_regression> f;
  f.p.scale_y = 0;
  f.p.C = 2;
  f.p.epsilon_pos = f.p.epsilon_neg = 0.1;
  f.p.working_set_size = 10;
  f.p.verbosity = 0;
  f.start(noisy_curve(40, 6));
  svm_regression& m = f.m;
  const int n = m.state().examples_total;
  for (int step = 0; step < 15; ++step) {
    // Copies of the state before the step, which overwrites both. Starting from the machine's own
    // sums checks each step by itself, with no error carried over.
    const std::vector<double> before(m.state().all_alphas, m.state().all_alphas + n);
    std::vector<double> sums(m.state().sum.begin(), m.state().sum.begin() + n);
    m.optimize();
    m.put_optimizer_values();
    int changed = 0;
    // Floating-point addition is not associative, so walking the working set forwards, or merging
    // rows before adding them, could change last bits and break the exact comparison below.
    for (int k = m.state().working_set_size - 1; k >= 0; --k) {
      const int i = m.state().working_set[k];
      const double delta = m.state().all_alphas[i] - before[i];
      // An unchanged multiplier contributes no row; the count of the others only serves the
      // failure message.
      if (delta == 0) continue;
      ++changed;
      for (int j = 0; j < n; ++j)
        sums[j] += delta * f.k.calc(f.set->get_example(i), f.set->get_example(j));
    }
    for (int j = 0; j < n; ++j)
      ASSERT_EQ(m.state().sum[j], sums[j]) << "step " << step << ", " << changed << " rows, " << j;
    m.calculate_working_set();
    m.update_working_set();
  }
}

}  // namespace

}  // namespace marlin
