/*
 * Checks svm_nu_pattern both through full training runs and through single steps on state set by
 * hand. The full runs bind a kernel to a generated set, call init and then train, and read the
 * multipliers, the two constraint sums and the captured console text. The step tests fill alphas,
 * sums and targets themselves, so the expected numbers can be worked out on paper. Throughout, the
 * sign of a multiplier is the class of its example: Cneg and Lneg bound the positive multipliers,
 * Cpos and Lpos the negative ones.
 */
#include "trainer/svm_nu_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_radial.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

namespace {

parameter_set nu_pattern_parameters(double nu, double C) {
  parameter_set p;
  p.is_pattern = 1;
  p.is_nu = 1;
  p.nu = nu;
  p.C = C;
  p.scale_y = 0;
  p.verbosity = 0;
  return p;
}

// The nu classifier's optimality conditions recomputed from the kernel for
// a bias b and a margin rho (the machine's lambda_eq and -lambda_nu serve as
// the certificate): with f_i = sum_i + b and y_i f_i the functional margin,
// free variables meet y_i f_i = rho, variables at zero y_i f_i >= rho and
// variables at their bound y_i f_i <= rho. Returns the largest violation.
double nu_pattern_violation(example_set& set, bound_kernel& k, double Cpos, double Cneg, double b,
                            double rho) {
  // The sums are rebuilt from the kernel in O(n^2) evaluations instead of being read from the
  // machine, so an error in the machine's own running sums can't hide here.
  const int n = set.size();
  const double z = 1e-9;
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j)
      s += set.get_alpha(j) * k.calc(set.get_example(j), set.get_example(i));
    const double y = set.get_y(i), a = std::fabs(set.get_alpha(i));
    // The names cross over: positive examples carry positive multipliers, and those are limited by
    // Cneg.
    const double bound = y > 0 ? Cneg : Cpos;
    const double d = y * (s + b) - rho;
    double v = 0;
    // Within z of zero or of the bound only one direction counts as a violation. Without the
    // tolerance, a multiplier a rounding error away from its bound would be held to the equality
    // for free variables. With rho = 0.3, a zero variable at y f = 0.5 gives d = 0.2 and no
    // violation, while a free one gives 0.2.
    if (a <= z)
      v = std::max(0.0, -d);
    else if (a >= bound - z)
      v = std::max(0.0, d);
    else
      v = std::fabs(d);
    worst = std::max(worst, v);
  }
  return worst;
}

struct nu_pattern_case {
  std::string name;
  bool radial;
  int n;
  double nu, Lpos, Lneg;
  double expected_nu;  // after the correction of a too large nu
};

TEST(SvmNuPattern, ConvergedRunsHoldBothConstraintsAndTheKktConditions) {
  // A capped nu is expected this far below the exact limit. With 20 negatives of 60, each bounded
  // by 1/60, one side carries at most 1/3 and both together 2/3.
  const double z = 1e-10;
  const std::vector<nu_pattern_case> cases = {
      {"radial, nu 0.3", true, 60, 0.3, 1, 1, 0.3},
      {"radial, nu 0.5", true, 45, 0.5, 1, 1, 0.5},
      {"dot, nu 0.4", false, 60, 0.4, 1, 1, 0.4},
      {"radial, different side costs", true, 60, 0.4, 2, 1, 0.4},
      // A third of the examples are negative: nu is capped at 2/3.
      {"radial, nu too large", true, 60, 0.9, 1, 1, 2.0 * 20 / 60 - z},
  };
  for (const nu_pattern_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set(two_clouds(c.n, 21));
    kernel_radial radial;
    radial.gamma = 0.5;
    kernel_dot dot;
    // The cast gives both branches of the conditional the common type kernel; two unrelated
    // derived types would not compile.
    bound_kernel k(c.radial ? static_cast<kernel&>(radial) : dot);
    // C = 10 is passed on purpose: init has to replace it by 1, and the bounds checked below are
    // therefore L / n without a factor C.
    parameter_set p = nu_pattern_parameters(c.nu, 10);
    p.Lpos = c.Lpos;
    p.Lneg = c.Lneg;
    p.convergence_epsilon = 1e-5;
    p.verbosity = 2;
    k.init(p.kernel_cache, set.get());
    svm_nu_pattern m;
    m.init(&k, p);
    EXPECT_EQ(m.costs_in_effect().C, 1);
    console_capture out;
    m.train(set.get());
    ASSERT_TRUE(out.has_line("*** Convergence"));
    EXPECT_DOUBLE_EQ(m.nu_variables().nu_C, c.expected_nu);
    double total = 0, magnitude = 0;
    for (int i = 0; i < c.n; ++i) {
      const double a = set->get_alpha(i);
      total += a;
      magnitude += std::fabs(a);
      // The side is the class.
      if (set->get_y(i) > 0) {
        EXPECT_GE(a, 0);
        EXPECT_LE(a, c.Lneg / c.n);
      } else {
        EXPECT_LE(a, 0);
        EXPECT_GE(a, -c.Lpos / c.n);
      }
    }
    EXPECT_LE(std::fabs(total), p.convergence_epsilon);
    EXPECT_LE(std::fabs(magnitude - c.expected_nu), p.convergence_epsilon);
    const double tol = 2 * p.convergence_epsilon;
    // The machine keeps the margin with its sign reversed, so rho is passed as -lambda_nu.
    EXPECT_LE(nu_pattern_violation(*set, k, c.Lpos / c.n, c.Lneg / c.n, m.state().lambda_eq, -m.nu_variables().lambda_nu),
              tol);
    EXPECT_NEAR(set->get_b(), m.state().lambda_eq, tol);
    const std::string text = out.text();
    const auto at = text.find("margin = ");
    // Unequal side costs print "margin+ = " and "margin- = " instead, which this search text
    // doesn't match. The offset 9 is the length of "margin = ".
    if (c.Lpos == c.Lneg) {
      ASSERT_NE(at, std::string::npos);
      EXPECT_NEAR(std::stod(text.substr(at + 9)), -m.nu_variables().lambda_nu, tol);
    }
    // Exact comparison is sound here because an uncapped case repeats the same literal in both
    // fields.
    EXPECT_EQ(out.count_prefix("ERROR: nu too large, setting nu = "),
              c.nu == c.expected_nu ? 0 : 1);
  }
}

// Covers a C above one, zero and below one. The bounds read right after init are C times the side
// cost, 1 * 2 and 1 * 1, not yet divided by the number of examples.
TEST(SvmNuPattern, CIsOneAfterInitAndForLaterRuns) {
  const std::vector<double> given = {10, 0, 0.5};
  for (double C : given) {
    SCOPED_TRACE(C);
    parameter_set p = nu_pattern_parameters(0.4, C);
    p.Lpos = 2;
    bound_kernel k{kernel_dot()};
    svm_nu_pattern m;
    m.init(&k, p);
    EXPECT_EQ(m.costs_in_effect().C, 1);
    EXPECT_DOUBLE_EQ(m.nu_variables().nu_C, 0.4);
    EXPECT_EQ(m.state().Cpos, 2);
    EXPECT_EQ(m.state().Cneg, 1);
  }
}

struct start_case {
  std::string name;
  double nu, Lneg;
  double expected_nu;
  std::string message;
};

// max_iterations 0 keeps the start point in the set.
TEST(SvmNuPattern, StartPointSplitsNuBetweenTheClasses) {
  // 12 examples, every third negative: 4 negatives, 8 positives.
  const double z = 1e-10;
  // The limit on nu is twice what the weaker class can carry. In the last case the positives carry
  // 8 * 0.25 / 12 = 1/6 and the negatives 4 / 12, so nu drops to 1/3.
  const std::vector<start_case> cases = {
      {"feasible nu", 0.5, 1, 0.5, ""},
      {"nu beyond twice the smaller class", 0.9, 1, 8.0 / 12 - z,
       "ERROR: nu too large, setting nu = 0.66666667"},
      // Positives bounded by 0.25 / 12: eight carry at most 2 / 12 each way.
      {"nu beyond what a small side cost leaves", 0.5, 0.25, 2 * (8 * (0.25 / 12)) - z,
       "ERROR: nu too large, setting nu = 0.33333333"},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set(two_clouds(12, 4));
    bound_kernel k{kernel_dot()};
    parameter_set p = nu_pattern_parameters(c.nu, 1);
    p.Lneg = c.Lneg;
    p.max_iterations = 0;
    k.init(p.kernel_cache, set.get());
    svm_nu_pattern m;
    m.init(&k, p);
    console_capture out;
    m.train(set.get());
    for (int i = 0; i < 12; ++i) {
      // Each class takes half of nu, spread evenly: nu / 2 / 8 per positive and nu / 2 / 4 per
      // negative. For nu 0.5 that is 0.03125 and -0.0625, and each side sums to 0.25 in magnitude,
      // so the total is zero.
      const double expected = set->get_y(i) > 0 ? c.expected_nu / 16 : -c.expected_nu / 8;
      EXPECT_NEAR(set->get_alpha(i), expected, 1e-15) << i;
      EXPECT_LE(set->get_alpha(i), c.Lneg / 12 + 1e-15) << i;
    }
    EXPECT_EQ(out.count_prefix("ERROR: nu too large, setting nu = "), c.message.empty() ? 0 : 1);
    if (!c.message.empty()) {
      EXPECT_TRUE(out.has_line(c.message));
    }
  }
}

// With no negative example the other side carries nothing, so nu falls to exactly 0, with no small
// amount subtracted, and the run must still report convergence.
TEST(SvmNuPattern, OneClassOnlyTrainsToZeroMultipliers) {
  std::vector<dense_row> rows;
  for (int i = 0; i < 8; ++i) rows.push_back({{0.1 * i, 1.0 - 0.05 * i}, 1});
  auto set = make_set(rows);
  bound_kernel k{kernel_dot()};
  parameter_set p = nu_pattern_parameters(0.5, 1);
  p.verbosity = 1;
  k.init(p.kernel_cache, set.get());
  svm_nu_pattern m;
  m.init(&k, p);
  console_capture out;
  m.train(set.get());
  EXPECT_TRUE(out.has_line("ERROR: nu too large, setting nu = 0"));
  EXPECT_TRUE(out.has_line("*** Convergence"));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(set->get_alpha(i), 0) << i;
}

struct formula_case {
  std::string name;
  double alpha, sum, y;
  int expected_sign;
  double expected_nabla;
};

// The gradient is y times the sum, with neither the target nor lambda_nu in it; lambda_nu is set
// to 0.2 so that adding it would show. For the negative example at zero, -1 * -5 = 5.
TEST(SvmNuPattern, SideAndGradientFollowTheClass) {
  const std::vector<formula_case> cases = {
      {"positive example", 0.01, 0.3, 1, 1, 0.3},
      {"negative example", -0.01, 0.3, -1, -1, -0.3},
      // A regression rule would send these to the other side.
      {"positive example at zero, well inside", 0, 5, 1, 1, 5},
      {"negative example at zero, well inside", 0, -5, -1, -1, 5},
  };
  for (const formula_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_nu_pattern m;
    m.state().is_zero = 1e-10;
    m.nu_variables().lambda_nu = 0.2;
    machine_state st{{c.alpha}, {c.y}};
    st.bind(m, {c.sum});
    EXPECT_EQ(m.alpha_sign(0), c.expected_sign);
    EXPECT_DOUBLE_EQ(m.nabla(0), c.expected_nabla);
  }
}

// The linear term is the sum less the working set's own share, negated for the negative side. For
// #0 the share is 0.05 - 0.2 - 0.1 = -0.25, so c = 0.3 + 0.25 = 0.55; for #1 it is -0.5, so c =
// -0.5 + 0.2 = -0.3.
TEST(SvmNuPattern, SubproblemHasNoLinearTargetTerm) {
  // Dot kernel on one attribute: K(i,j) = x_i x_j.
  const std::vector<dense_row> rows = {{{1}, 1}, {{2}, -1}, {{-1}, 1}, {{3}, -1}};
  auto set = make_set(rows);
  bound_kernel k{kernel_dot()};
  parameter_set p = nu_pattern_parameters(0.5, 1);
  p.working_set_size = 4;
  k.init(p.kernel_cache, set.get());
  svm_nu_pattern m;
  m.init(&k, p);
  m.bind_set(set.get());
  m.init_optimizer();
  const double alphas[] = {0.05, -0.1, 0.1, -0.05};
  for (int i = 0; i < 4; ++i) m.state().all_alphas[i] = alphas[i];
  // Free test values, not the sums these alphas would produce; the expected terms use them as
  // given.
  m.state().sum = {0.3, -0.2, 0.7, 0.4};
  m.state().working_set = {0, 1, 2};
  m.state().working_set_size = 3;
  m.state().which_alpha = {1, -1, 1};
  m.update_working_set();
  for (int k2 = 0; k2 < 3; ++k2) {
    const int i = m.state().working_set[k2];
    double share = 0;
    // Example 3 has a multiplier too but is outside the working set, so its part must stay in the
    // linear term.
    for (int j : {0, 1, 2}) share += alphas[j] * rows[i].x[0] * rows[j].x[0];
    const double expected = m.state().which_alpha[k2] > 0 ? m.state().sum[i] - share : share - m.state().sum[i];
    EXPECT_NEAR(m.state().qp.c[k2], expected, 1e-15) << k2;
  }
}

struct margin_case {
  std::string name;
  double Lpos, Lneg;
  std::vector<double> alphas, sums, ys;
  std::vector<std::string> lines;
};

TEST(SvmNuPattern, SpecialStatisticsPrintTheMargin) {
  // Bounds 0.1, b = 0.1. Positive-side terms sum + b, negative-side terms
  // -sum - b.
  const std::vector<margin_case> cases = {
      {"equal costs: one average",
       1,
       1,
       {0.05, -0.05, 0.05, 0},
       {0.2, -0.4, 0.3, 9},
       {1, -1, 1, 1},
       {"margin = 0.33333333"}},
      {"different costs: one line per side",
       1,
       2,
       {0.05, -0.05, 0.05, 0},
       {0.2, -0.4, 0.3, 9},
       {1, -1, 1, 1},
       {"margin+ = 0.3", "margin- = 0.35"}},
      {"no free variable",
       1,
       1,
       {0.1, -0.1, 0, 0},
       {0, 0, 0, 0},
       {1, -1, 1, -1},
       {"ERROR: could not calculate margin."}},
  };
  for (const margin_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_nu_pattern m;
    parameter_set p = nu_pattern_parameters(0.5, 1);
    p.Lpos = c.Lpos;
    p.Lneg = c.Lneg;
    machine_state st{c.alphas, c.ys};
    // The whole text is compared, so an additional or missing line fails as well as a wrong
    // number.
    EXPECT_EQ(special_statistics_text(m, p, st, c.sums), joined_lines(c.lines));
  }
}

}  // namespace

}  // namespace marlin
