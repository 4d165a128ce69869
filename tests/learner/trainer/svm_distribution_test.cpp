/*
 * Exercises svm_distribution on two levels. One test runs full trainings on generated clouds, then
 * recomputes the kernel sums from the finished multipliers and holds the nu constraint, the
 * optimality conditions and the printed support line against them. Most others skip training: they
 * write thresholds, multipliers and kernel sums straight into the machine's state, call one step
 * and compare with hand-worked numbers. Where init is called, it comes before those writes, so the
 * test's values are the ones in force.
 */
#include "trainer/svm_distribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_radial.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

namespace {

// C is 5 here although the machine must work with a cost of 1, so a test that expects
// costs_in_effect().C to be 1 fails if init keeps the caller's value.
parameter_set distribution_parameters(double nu) {
  parameter_set p;
  p.is_distribution = 1;
  p.is_pattern = 1;
  p.nu = nu;
  p.C = 5;
  p.scale_y = 0;
  p.verbosity = 0;
  return p;
}

// The support line as the machine must print it, from an independent count.
std::string support_line(int free_count, int n) {
  std::ostringstream out;
  out.precision(8);
  // Integer division cuts the share to hundredths of a percent instead of rounding: 1 of 3 gives
  // 10000 / 3 = 3333, shown as 33.33. The product is taken in long long so that a large count does
  // not overflow int.
  out << "examples in distribution support : " << free_count << " ("
      << static_cast<double>(static_cast<long long>(free_count) * 10000 / n) / 100 << "%).";
  return out.str();
}

struct distribution_case {
  std::string name;
  bool radial;
  int n;
  double nu, expected_nu;
};

TEST(SvmDistribution, ConvergedRunsHoldTheConstraintAndTheKktConditions) {
  const double z = 1e-10;
  const std::vector<distribution_case> cases = {
      {"radial, nu 0.2", true, 60, 0.2, 0.2},
      {"radial, nu 0.5", true, 45, 0.5, 0.5},
      {"dot, nu 0.3", false, 50, 0.3, 0.3},
      {"radial, nu above 1", true, 40, 1.5, 1 - z},
  };
  for (const distribution_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set(two_clouds(c.n, 31));
    kernel_radial radial;
    radial.gamma = 0.5;
    kernel_dot dot;
    // The cast gives both branches the common type kernel&; the two kernel classes do not convert
    // to each other, so the conditional would not compile without it.
    bound_kernel k(c.radial ? static_cast<kernel&>(radial) : dot);
    parameter_set p = distribution_parameters(c.nu);
    p.convergence_epsilon = 1e-5;
    p.verbosity = 2;
    k.init(p.kernel_cache, set.get());
    svm_distribution m;
    m.init(&k, p);
    EXPECT_EQ(m.costs_in_effect().C, 1);
    console_capture out;
    m.train(set.get());
    ASSERT_TRUE(out.has_line("*** Convergence"));
    EXPECT_EQ(out.has_line("ERROR: nu too large, setting nu to 1"), c.nu > 1);
    EXPECT_DOUBLE_EQ(m.nu_target(), c.expected_nu);

    // Targets are all 1 in the set's own array.
    const double* ys = set->get_ys();
    for (int i = 0; i < c.n; ++i) EXPECT_EQ(ys[i], 1) << i;

    // Kernel sums from scratch; rho is their mean over the free variables.
    std::vector<double> s(c.n, 0.0);
    double total = 0, rho = 0;
    int free_count = 0;
    for (int i = 0; i < c.n; ++i) {
      // Works from plain kernel values and the final multipliers, not from the machine's running
      // sums, so an error that crept into those would show here.
      for (int j = 0; j < c.n; ++j)
        s[i] += set->get_alpha(j) * k.calc(set->get_example(j), set->get_example(i));
      const double a = set->get_alpha(i);
      total += a;
      EXPECT_GE(a, 0);
      EXPECT_LE(a, 1);
      if (a > z && a < 1 - z) {
        rho += s[i];
        ++free_count;
      }
    }
    // Stops before the division: without a free variable rho would be 0 / 0.
    ASSERT_GT(free_count, 0);
    rho /= free_count;
    // The multipliers add up to nu itself, not to nu times the number of examples: about 0.2 over
    // 60 examples in the first case.
    EXPECT_LE(std::fabs(total - c.expected_nu), p.convergence_epsilon);
    const double tol = 2 * p.convergence_epsilon;
    // At zero a sum may lie above rho, at the bound below it, and a free variable has to match it,
    // each within 2e-5.
    for (int i = 0; i < c.n; ++i) {
      const double a = set->get_alpha(i);
      if (a <= z) {
        EXPECT_GE(s[i], rho - tol) << i;
      } else if (a >= 1 - z) {
        EXPECT_LE(s[i], rho + tol) << i;
      } else {
        EXPECT_NEAR(s[i], rho, tol) << i;
      }
    }
    // f(x) = sum - rho after training.
    EXPECT_NEAR(set->get_b(), -rho, 1e-12);
    EXPECT_TRUE(out.has_line(support_line(free_count, c.n)));
    // No classification block for this machine.
    EXPECT_EQ(out.count_prefix("Accuracy  : "), 0);
  }
}

TEST(SvmDistribution, InitForcesUnitCostAndTakesNu) {
  parameter_set p = distribution_parameters(0.3);
  p.Lneg = 2;
  bound_kernel k{kernel_dot()};
  svm_distribution m;
  m.init(&k, p);
  EXPECT_EQ(m.costs_in_effect().C, 1);
  EXPECT_EQ(m.nu_target(), 0.3);
  EXPECT_EQ(m.state().Cneg, 2);
}

struct feasible_case {
  std::string name;
  double alpha, sum;
  int at_bound_on_entry;
  double expected_lambda;
  int expected_count;
  int expected_result;
};

TEST(SvmDistribution, FeasibleComparesTheBoundsExactly) {
  // Cneg 1, lambda_eq -0.3, shrink_const 3, feasible_epsilon 1e-3.
  const std::vector<feasible_case> cases = {
      {"free", 0.5, 0.2, 2, -0.1, 0, 1},
      {"at zero, optimal", 0, 0.5, 1, 0.2, 2, 0},
      {"at zero, violating", 0, 0.1, 2, -0.2, 0, 1},
      {"at the bound, optimal", 1, 0.1, 0, 0.2, 1, 0},
      {"at the bound, violating", 1, 0.5, 1, -0.2, 0, 1},
      // Within is_zero of a bound but not on it: free.
      {"just inside the bound", 1 - 1e-12, 0.5, 2, -0.2, 0, 1},
      {"violating but shrinkable on entry", 0, 0.1, 3, -0.2, 0, 0},
  };
  for (const feasible_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_distribution m;
    m.state().is_zero = 1e-10;
    m.state().Cneg = 1;
    m.state().lambda_eq = -0.3;
    m.state().shrink_const = 3;
    m.state().feasible_epsilon = 1e-3;
    machine_state st{{c.alpha}, {1}};
    st.bind(m, {c.sum});
    m.state().at_bound[0] = c.at_bound_on_entry;
    double g = 0, l = 0;
    EXPECT_EQ(m.feasible(0, &g, &l), c.expected_result);
    EXPECT_EQ(g, c.sum);
    EXPECT_NEAR(l, c.expected_lambda, 1e-15);
    EXPECT_EQ(m.state().at_bound[0], c.expected_count);
  }
}

// Here a multiplier within is_zero of a bound counts as on it, unlike in feasible. Alpha 1e-11
// with sum 0.5 gives 0.5 - 0.3 = 0.2, where the free formula would give -0.2.
TEST(SvmDistribution, LambdaComparesTheBoundsWithinIsZero) {
  struct lambda_case {
    double alpha, sum, expected;
  };
  // lambda_eq -0.3: at zero sum - 0.3, free -|sum - 0.3|, at the bound
  // 0.3 - sum.
  const std::vector<lambda_case> cases = {{0, 0.5, 0.2},    {1e-11, 0.5, 0.2},     {0.5, 0.5, -0.2},
                                          {0.5, 0.1, -0.2}, {1 - 1e-11, 0.1, 0.2}, {1, 0.1, 0.2}};
  for (const lambda_case& c : cases) {
    SCOPED_TRACE(c.alpha);
    svm_distribution m;
    m.state().is_zero = 1e-10;
    m.state().Cneg = 1;
    m.state().lambda_eq = -0.3;
    machine_state st{{c.alpha}, {1}};
    st.bind(m, {c.sum});
    EXPECT_NEAR(m.lambda(0), c.expected, 1e-15);
    EXPECT_EQ(m.alpha_sign(0), 1);
    EXPECT_EQ(m.nabla(0), c.sum);
  }
}

// lambda_eq becomes minus the mean sum of the free variables, -(0.4 + 0.6 + 0.5) / 3 = -0.5. The
// multipliers total 0.6 against a nu of 0.5; the excess of 0.1 is over the precision of 1e-3, so
// the call reports no convergence and takes the 0.1 off the free variables, leaving #2 at zero.
TEST(SvmDistribution, ConvergenceProjectsOntoTheNuConstraint) {
  svm_distribution m;
  parameter_set p = distribution_parameters(0.5);
  p.verbosity = 4;
  m.init(nullptr, p);
  m.state().is_zero = 1e-10;
  m.state().Cneg = 1;
  m.state().convergence_epsilon = 1e-3;
  // Free: #0, #1, #3; sum of alpha 0.6.
  machine_state st{{0.2, 0.1, 0, 0.3}, {1, 1, 1, 1}};
  st.bind(m, {0.4, 0.6, 0.9, 0.5});
  console_capture out;
  EXPECT_EQ(m.convergence(), 0);
  EXPECT_NEAR(m.state().lambda_eq, -0.5, 1e-15);
  EXPECT_TRUE(out.has_line("lambda_eq = -0.5"));
  EXPECT_TRUE(out.has_line("No convergence: equality constraint violated: |0.1| >> 0"));
  EXPECT_NEAR(st.alphas[0] + st.alphas[1] + st.alphas[2] + st.alphas[3], 0.5, 1e-15);
  EXPECT_EQ(st.alphas[2], 0);
}

// The multipliers already total nu. The mean over the free variables would give about -0.567; what
// is expected instead is minus the sum of the member that target_count selects, working_set[2] = 3
// with sum 0.7.
TEST(SvmDistribution, FailingOptimizerMovesLambdaToAWorkingSetMember) {
  svm_distribution m;
  parameter_set p = distribution_parameters(0.5);
  m.init(nullptr, p);
  m.state().is_zero = 1e-10;
  m.state().Cneg = 1;
  m.state().convergence_epsilon = 1e-3;
  m.state().working_set = {0, 2, 3};
  m.state().working_set_size = 3;
  m.state().target_count = 44;  // 44 mod 3 = 2: member #3
  machine_state st{{0.2, 0.1, 0, 0.2}, {1, 1, 1, 1}};
  st.bind(m, {0.4, 0.6, 0.9, 0.7});
  m.convergence();
  EXPECT_EQ(m.state().lambda_eq, -0.7);
}

TEST(SvmDistribution, SupportLineShowsTheShareOfFreeVariables) {
  struct support_case {
    int n, free_count;
    std::string margin, support;
  };
  const std::vector<support_case> cases = {
      {200, 37, "margin = 0.25", "examples in distribution support : 37 (18.5%)."},
      {3, 1, "margin = 0.25", "examples in distribution support : 1 (33.33%)."},
      {5, 0, "ERROR: could not calculate margin.", "examples in distribution support : 0 (0%)."},
  };
  for (const support_case& c : cases) {
    SCOPED_TRACE(c.n);
    svm_distribution m;
    m.state().is_zero = 1e-10;
    m.state().Cneg = 1;
    // The 3.0 of the examples that are not free would pull the margin far from 0.25 if it entered
    // the mean.
    std::vector<double> alphas(c.n, 0.0), sums(c.n, 3.0);
    for (int i = 0; i < c.free_count; ++i) {
      alphas[i] = 0.001;
      sums[i] = i % 2 ? 0.2 : 0.3;
    }
    // An even count of 0.3 / 0.2 pairs, plus one 0.25 when odd.
    if (c.free_count % 2) sums[c.free_count - 1] = 0.25;
    // One multiplier sits on the cost of 1, which must keep it out of the free count just as 0
    // does.
    if (c.n > c.free_count) alphas[c.n - 1] = 1;
    machine_state st{alphas, std::vector<double>(c.n, 1.0)};
    st.bind(m, sums);
    console_capture out;
    m.print_special_statistics();
    EXPECT_EQ(out.text(), c.margin + "\n" + c.support + "\n");
  }
}

TEST(SvmDistribution, BiasBecomesMinusRhoAfterTheStatistics) {
  struct bias_case {
    std::string name;
    std::vector<double> alphas;
    double expected_b;
  };
  // Dot kernel on x = 1, 2, 3, 4: sum_i = x_i * sum_j alpha_j x_j.
  const std::vector<bias_case> cases = {
      // sum_j alpha_j x_j = 0.25 (1 + 2 + 3 + 4) = 2.5; free #0..#3, mean of
      // the sums 2.5 * 2.5.
      {"free variables", {0.25, 0.25, 0.25, 0.25}, -6.25},
      {"no free variable: the training bias stays", {1, 0, 0, 0}, 0.7},
  };
  for (const bias_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set({{{1}, 1}, {{2}, 1}, {{3}, 1}, {{4}, 1}});
    bound_kernel k{kernel_dot()};
    parameter_set p = distribution_parameters(1);
    k.init(p.kernel_cache, set.get());
    svm_distribution m;
    m.init(&k, p);
    m.bind_set(set.get());
    double weight = 0;
    for (int i = 0; i < 4; ++i) {
      set->set_alpha(i, c.alphas[i]);
      weight += c.alphas[i] * (i + 1);
    }
    m.state().sum.assign(4, 0.0);
    // No training runs here, so the sums are filled in by hand and have to agree with the
    // multipliers set above.
    for (int i = 0; i < 4; ++i) m.state().sum[i] = (i + 1) * weight;
    set->set_b(0.7);
    console_capture out;
    m.print_statistics();
    EXPECT_NEAR(set->get_b(), c.expected_b, 1e-12);
  }
}

}  // namespace

}  // namespace marlin
