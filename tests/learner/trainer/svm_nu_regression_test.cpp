#include "trainer/svm_nu_regression.h"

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

// Reaches the one protected step of the sub-problem that is tested alone.
struct nu_regression_probe : svm_nu_regression {
  using svm_nu_regression::restore_subproblem_sums;
};

parameter_set nu_parameters(double nu, double C) {
  parameter_set p;
  p.is_pattern = 0;
  p.is_nu = 1;
  p.nu = nu;
  p.C = C;
  p.scale_y = 0;
  p.verbosity = 0;
  return p;
}

// A machine bound to a set and a kernel the way train binds them, for the
// steps that run inside training.
struct bound_machine {
  std::unique_ptr<example_set> set;
  bound_kernel k{kernel_dot()};
  parameter_set p;
  nu_regression_probe m;
  bound_machine(const std::vector<dense_row>& rows, const parameter_set& params) : p(params) {
    set = make_set(rows);
    k.init(p.kernel_cache, set.get());
    m.init(&k, p);
    m.bind_set(set.get());
  }
};

// The optimality conditions of nu regression recomputed from the kernel,
// for a bias b and a tube half-width e (the machine's lambda_eq and
// lambda_nu serve as the certificate): with r_i = y_i - sum_i - b, free
// variables meet r_i = +e (alpha > 0) or -e (alpha < 0), variables at zero
// lie inside the tube, variables at a bound outside it. Returns the largest
// violation.
// Under quadratic loss the gradient of a side also carries alpha_i times its
// diagonal term (diagonal_pos for alpha < 0, diagonal_neg for alpha > 0).
double nu_regression_violation(example_set& set, bound_kernel& k, double Cpos, double Cneg,
                               double b, double e, double diagonal_pos = 0,
                               double diagonal_neg = 0) {
  const int n = set.size();
  const double z = 1e-9;
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0;
    for (int j = 0; j < n; ++j)
      s += set.get_alpha(j) * k.calc(set.get_example(j), set.get_example(i));
    const double a = set.get_alpha(i);
    s += a > 0 ? a * diagonal_neg : a * diagonal_pos;
    const double d = set.get_y(i) - s - b;
    double v = 0;
    if (std::fabs(a) <= z)
      v = std::max({0.0, d - e, -e - d});
    else if (a >= Cneg - z)
      v = std::max(0.0, e - d);
    else if (a <= -Cpos + z)
      v = std::max(0.0, d + e);
    else
      v = a > 0 ? std::fabs(d - e) : std::fabs(d + e);
    worst = std::max(worst, v);
  }
  return worst;
}

struct nu_training_case {
  std::string name;
  bool radial;
  int n;
  double nu, C, Lpos, Lneg;
  int biased;
  int quadratic = 0;  // 1: positive side (quadraticLoss_pos), 2: negative side
};

TEST(SvmNuRegression, ConvergedRunsHoldBothConstraintsAndTheKktConditions) {
  const std::vector<nu_training_case> cases = {
      {"radial, nu 0.3", true, 40, 0.3, 1, 1, 1, 1},
      {"radial, nu 0.6, C 5, odd n", true, 41, 0.6, 5, 1, 1, 1},
      {"dot, nu 0.5, C 2", false, 30, 0.5, 2, 1, 1, 1},
      {"radial, different side costs", true, 50, 0.4, 2, 2, 1, 1},
      {"radial, unbiased parameters", true, 35, 0.5, 1, 1, 1, 0},
      {"radial, C from the default", true, 30, 0.5, 0, 1, 1, 1},
      {"radial, quadratic loss above", true, 40, 0.5, 2, 1, 1, 1, 1},
      {"radial, quadratic loss below", true, 40, 0.5, 2, 1, 1, 1, 2},
  };
  for (const nu_training_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set(noisy_curve(c.n, 17));
    kernel_radial radial;
    radial.gamma = 0.5;
    kernel_dot dot;
    bound_kernel k(c.radial ? static_cast<kernel&>(radial) : dot);
    parameter_set p = nu_parameters(c.nu, c.C);
    p.Lpos = c.Lpos;
    p.Lneg = c.Lneg;
    p.biased = c.biased;
    p.quadraticLoss_pos = c.quadratic == 1;
    p.quadraticLoss_neg = c.quadratic == 2;
    p.convergence_epsilon = 1e-5;
    p.verbosity = 2;
    k.init(p.kernel_cache, set.get());
    nu_regression_probe m;
    m.init(&k, p);
    console_capture out;
    m.train(set.get());
    ASSERT_TRUE(out.has_line("*** Convergence"));
    const double C = m.costs_in_effect().C;
    EXPECT_EQ(C, c.C > 0 ? c.C : 1);
    // A quadratic-loss side has no bound but the term a^2 / (2 C L / n).
    const double Cpos = c.quadratic == 1 ? 1e20 : C * c.Lpos / c.n;
    const double Cneg = c.quadratic == 2 ? 1e20 : C * c.Lneg / c.n;
    const double diagonal_pos = c.quadratic == 1 ? c.n / (C * c.Lpos) : 0;
    const double diagonal_neg = c.quadratic == 2 ? c.n / (C * c.Lneg) : 0;
    double total = 0, magnitude = 0;
    for (int i = 0; i < set->size(); ++i) {
      total += set->get_alpha(i);
      magnitude += std::fabs(set->get_alpha(i));
      EXPECT_LE(set->get_alpha(i), Cneg + 1e-12);
      EXPECT_GE(set->get_alpha(i), -Cpos - 1e-12);
    }
    EXPECT_LE(std::fabs(total), p.convergence_epsilon);
    EXPECT_LE(std::fabs(magnitude - c.nu * C), p.convergence_epsilon);
    const double tol = 2 * p.convergence_epsilon;
    EXPECT_LE(nu_regression_violation(*set, k, Cpos, Cneg, m.state().lambda_eq, m.nu_variables().lambda_nu, diagonal_pos,
                                      diagonal_neg),
              tol);
    // The bias is the one of the KKT conditions, and the printed epsilon
    // the half-width of the tube.
    EXPECT_NEAR(set->get_b(), m.state().lambda_eq, tol);
    const std::string text = out.text();
    const auto at = text.find("epsilon = ");
    if (c.Lpos == c.Lneg && at != std::string::npos) {
      EXPECT_NEAR(std::stod(text.substr(at + 10)), m.nu_variables().lambda_nu, tol);
    } else if (c.Lpos == c.Lneg) {
      EXPECT_TRUE(out.has_line("ERROR: could not calculate epsilon."));
    }
  }
}

TEST(SvmNuRegression, InitSetsTheNuTargetAndMendsAMissingCost) {
  struct init_case {
    double C, nu, expected_C, expected_nu_C;
  };
  const std::vector<init_case> cases = {{2, 0.5, 2, 1}, {0, 0.4, 1, 0.4}, {-3, 0.2, 1, 0.2}};
  for (const init_case& c : cases) {
    SCOPED_TRACE(c.C);
    parameter_set p = nu_parameters(c.nu, c.C);
    p.Lpos = 2;
    p.Lneg = 3;
    p.epsilon_pos = p.epsilon_neg = 0.5;
    bound_kernel k{kernel_dot()};
    nu_regression_probe m;
    m.init(&k, p);
    EXPECT_EQ(m.costs_in_effect().C, c.expected_C);
    EXPECT_DOUBLE_EQ(m.nu_variables().nu_C, c.expected_nu_C);
    EXPECT_EQ(m.state().qp.m, 2);
    EXPECT_EQ(m.state().epsilon_pos, 0);
    EXPECT_EQ(m.state().epsilon_neg, 0);
    // The bounds follow the C in force, also when it was mended.
    EXPECT_EQ(m.state().Cpos, c.expected_C * 2);
    EXPECT_EQ(m.state().Cneg, c.expected_C * 3);
  }
}

TEST(SvmNuRegression, InitOptimizerDividesTheBoundsAndWidensTheSolverLimit) {
  struct optimizer_case {
    int biased, n, working_set_size, expected_m;
  };
  const std::vector<optimizer_case> cases = {{1, 20, 10, 2}, {0, 20, 10, 0}, {1, 6, 10, 2}};
  for (const optimizer_case& c : cases) {
    SCOPED_TRACE(c.n);
    parameter_set p = nu_parameters(0.5, 4);
    p.biased = c.biased;
    p.Lpos = 1;
    p.Lneg = 0.5;
    p.working_set_size = c.working_set_size;
    bound_machine b(noisy_curve(c.n, 3), p);
    b.m.init_optimizer();
    const int q = std::min(c.working_set_size, c.n);
    EXPECT_EQ(b.m.state().working_set_size, q);
    EXPECT_EQ(b.m.solver().get_max_iteration(), 10 * q * q);
    EXPECT_EQ(b.m.state().qp.m, c.expected_m);
    EXPECT_DOUBLE_EQ(b.m.state().Cpos, 4.0 / c.n);
    EXPECT_DOUBLE_EQ(b.m.state().Cneg, 2.0 / c.n);
    EXPECT_EQ(b.m.nu_variables().lambda_nu, 0);
    EXPECT_EQ(b.m.nu_variables().sum_alpha_nu, 0);
  }
}

TEST(SvmNuRegression, QuadraticLossUsesTheDividedBound) {
  // Dot kernel on one attribute; n = 4, C 2, L+ 0.5: the negative side's
  // term is 1 / (C L+ / n) = 4.
  const std::vector<dense_row> rows = {{{1}, 0.5}, {{2}, -1}, {{-1}, 1}, {{3}, 2}};
  parameter_set p = nu_parameters(0.5, 2);
  p.Lpos = 0.5;
  p.quadraticLoss_pos = 1;
  p.working_set_size = 4;
  bound_machine b(rows, p);
  nu_regression_probe& m = b.m;
  m.init_optimizer();
  EXPECT_DOUBLE_EQ(m.state().diagonal_pos, 4);
  EXPECT_EQ(m.state().diagonal_neg, 0);
  m.state().sum.assign(4, 0.0);
  m.state().working_set = {0, 1, 2, 3};
  m.state().which_alpha = {1, -1, -1, 1};
  m.update_working_set();
  for (int k = 0; k < 4; ++k) {
    const double x = rows[k].x[0];
    EXPECT_DOUBLE_EQ(m.state().qp.H[k * 4 + k], x * x + (m.state().which_alpha[k] < 0 ? 4 : 0)) << k;
  }
}

struct sign_case {
  std::string name;
  double alpha, sum, y, lambda_eq, lambda_nu;
  int index, at_bound;
  int expected;
};

TEST(SvmNuRegression, AlphaSignFollowsTheMultiplierThenTheGradient) {
  const std::vector<sign_case> cases = {
      {"positive multiplier", 0.3, 5, 0, 0, 0, 0, 0, 1},
      {"negative multiplier", -0.3, -5, 0, 0, 0, 0, 0, -1},
      // d = sum - y + lambda_eq = 1; d + lambda_nu > 0.
      {"zero, prediction above the tube", 0, 1, 0, 0, 0, 0, 0, -1},
      // d = -1, d + lambda_nu = -0.5, lambda_nu - d = 1.5.
      {"zero, prediction below the tube", 0, 0, 1, 0, 0.5, 0, 0, 1},
      {"zero, undecided, even", 0, 0, 0, 0, 0, 2, 0, -1},
      {"zero, undecided, odd index", 0, 0, 0, 0, 0, 3, 0, 1},
      {"zero, undecided, odd counter", 0, 0, 0, 0, 0, 2, 1, 1},
      // Within is_zero of zero the gradient decides, not the sign.
      {"tiny positive, prediction above", 1e-11, 1, 0, 0, 0, 0, 0, -1},
      {"tiny negative, prediction below", -1e-11, 0, 1, 0, 0.5, 0, 0, 1},
  };
  for (const sign_case& c : cases) {
    SCOPED_TRACE(c.name);
    nu_regression_probe m;
    m.state().is_zero = 1e-10;
    machine_state st;
    st.alphas.assign(c.index + 1, 0.0);
    st.ys.assign(c.index + 1, 0.0);
    st.alphas[c.index] = c.alpha;
    st.ys[c.index] = c.y;
    std::vector<double> sums(c.index + 1, 0.0);
    sums[c.index] = c.sum;
    st.bind(m, sums);
    m.state().at_bound[c.index] = c.at_bound;
    m.state().lambda_eq = c.lambda_eq;
    m.nu_variables().lambda_nu = c.lambda_nu;
    EXPECT_EQ(m.alpha_sign(c.index), c.expected);
  }
}

struct multiplier_case {
  std::string name;
  double alpha, sum, y;
  double expected_nabla, expected_lambda;
};

TEST(SvmNuRegression, NablaAndLambdaByPosition) {
  // Bounds 0.1 on both sides, lambda_eq 0.05, lambda_nu 0.2.
  const std::vector<multiplier_case> cases = {
      // g = sum - y = 0.2; t = 0.2 + 0.05 + 0.2.
      {"free positive", 0.05, 0.3, 0.1, 0.2, -0.45},
      // g = y - sum = -0.4; t = -0.4 - 0.05 + 0.2.
      {"free negative", -0.05, 0.5, 0.1, -0.4, -0.25},
      {"at the positive bound", 0.1, 0.3, 0.1, 0.2, -0.45},
      // g = y - sum = 1.2; t = 1.2 - 0.05 + 0.2.
      {"at the negative bound", -0.1, -1, 0.2, 1.2, -1.35},
      // d = 0.15, d + lambda_nu > 0: negative side, g = -0.1, t = 0.05.
      {"at zero", 0, 0.2, 0.1, -0.1, 0.05},
  };
  for (const multiplier_case& c : cases) {
    SCOPED_TRACE(c.name);
    nu_regression_probe m;
    m.state().is_zero = 1e-10;
    m.state().Cpos = m.state().Cneg = 0.1;
    m.state().lambda_eq = 0.05;
    m.nu_variables().lambda_nu = 0.2;
    machine_state st{{c.alpha}, {c.y}};
    st.bind(m, {c.sum});
    EXPECT_NEAR(m.nabla(0), c.expected_nabla, 1e-15);
    EXPECT_NEAR(m.lambda(0), c.expected_lambda, 1e-15);
  }
}

struct start_case {
  std::string name;
  int n;
  double nu, C, Lpos;
  std::vector<double> given;  // empty: the set carries no multipliers
  std::vector<double> expected;
  std::string message;  // expected "ERROR: nu too large" line, or empty
};

// max_iterations 0: the run stops before the first step, so the set keeps
// the start point.
TEST(SvmNuRegression, StartPointIsFeasible) {
  const double z = 1e-10;
  // The start +-nu_C / n from both ends leaves Sigma|alpha| short by
  // nu_C / n for odd n; the projection that follows spreads it over the four.
  const double v9 = (0.8 - z) / 4;
  // Lpos 0.4 with n = 4, C = 1: bounds 0.1 below and 0.25 above. One
  // positive and three negatives carry at most 2 min(0.25, 3 * 0.1) = 0.5.
  const double v5 = (0.5 - z) / 2;
  const std::vector<start_case> cases = {
      {"odd number of examples: pairs from both ends, 0 in the middle",
       5,
       0.5,
       1,
       1,
       {},
       {0.125, 0.125, 0, -0.125, -0.125},
       ""},
      {"even number of examples", 4, 0.5, 2, 1, {}, {0.25, 0.25, -0.25, -0.25}, ""},
      {"nu too large for five examples",
       5,
       0.9,
       1,
       1,
       {},
       {v9, v9, 0, -v9, -v9},
       "ERROR: nu too large, setting nu = 0.8"},
      {"feasible given multipliers are kept",
       4,
       0.5,
       1,
       1,
       {0.25, -0.25, 0, 0},
       {0.25, -0.25, 0, 0},
       ""},
      // B = 0.2 - 0.5: the free pair moves apart by 0.15 each.
      {"given multipliers projected onto the nu target",
       4,
       0.5,
       1,
       1,
       {0.1, -0.1, 0, 0},
       {0.25, -0.25, 0, 0},
       ""},
      // Both sums right, but 0.3 lies beyond the bound 0.8 / 4 = 0.2.
      {"given multipliers outside the box",
       4,
       1,
       0.8,
       1,
       {0.3, 0.1, -0.2, -0.2},
       {0.2, 0.2, -0.2, -0.2},
       ""},
      {"side cost below nu: one positive block, one negative",
       4,
       0.5,
       1,
       0.4,
       {},
       {0.25, -0.5 / 6, -0.5 / 6, -0.5 / 6},
       ""},
      {"side cost below nu, beyond what the bounds carry",
       4,
       0.8,
       1,
       0.4,
       {},
       {v5, -v5 / 3, -v5 / 3, -v5 / 3},
       "ERROR: nu too large, setting nu = 0.5"},
  };
  for (const start_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set(noisy_curve(c.n, 5));
    if (!c.given.empty()) {
      for (int i = 0; i < c.n; ++i) set->set_alpha(i, c.given[i]);
      set->set_has_alphas();
    }
    bound_kernel k{kernel_dot()};
    parameter_set p = nu_parameters(c.nu, c.C);
    p.Lpos = c.Lpos;
    p.max_iterations = 0;
    k.init(p.kernel_cache, set.get());
    nu_regression_probe m;
    m.init(&k, p);
    console_capture out;
    m.train(set.get());
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(set->get_alpha(i), c.expected[i], 1e-15) << i;
    EXPECT_EQ(out.count_prefix("ERROR: nu too large, setting nu = "), c.message.empty() ? 0 : 1);
    if (!c.message.empty()) {
      EXPECT_TRUE(out.has_line(c.message));
    }
    double magnitude = 0;
    for (int i = 0; i < c.n; ++i) {
      magnitude += std::fabs(set->get_alpha(i));
      EXPECT_LE(set->get_alpha(i), c.C / c.n + 1e-15) << i;
      EXPECT_GE(set->get_alpha(i), -c.C * c.Lpos / c.n - 1e-15) << i;
    }
    EXPECT_NEAR(magnitude, m.nu_variables().nu_C, 1e-15);
    EXPECT_TRUE(out.has_line("*** No convergence: Time up."));
  }
}

struct projection_case {
  std::string name;
  std::vector<double> alphas;
  double sum_alpha, sum_alpha_nu, nu_C;
  bool moves;
};

TEST(SvmNuRegression, ProjectionRemovesBothViolationsAtOnce) {
  const std::vector<projection_case> cases = {
      {"sum of alpha off", {0.05, 0.02, -0.03, -0.03}, 0, 0, 0.13, true},
      {"magnitude off", {0.05, 0.03, -0.04, -0.04}, 0, 0, 0.1, true},
      {"shrunk variables count", {0.05, 0.03, -0.04, -0.04}, 0.01, 0.02, 0.2, true},
      {"bound and zero variables stay", {0.1, 0.04, 0, -0.03, -0.1}, 0, 0, 0.3, true},
      {"no free negative variable", {0.05, 0.02, -0.1, 0}, 0, 0, 0.3, false},
  };
  for (const projection_case& c : cases) {
    SCOPED_TRACE(c.name);
    nu_regression_probe m;
    m.state().is_zero = 1e-10;
    m.state().Cpos = m.state().Cneg = 0.1;
    m.state().sum_alpha = c.sum_alpha;
    m.nu_variables().sum_alpha_nu = c.sum_alpha_nu;
    m.nu_variables().nu_C = c.nu_C;
    machine_state st{c.alphas, std::vector<double>(c.alphas.size(), 0.0)};
    st.bind(m, std::vector<double>(c.alphas.size(), 0.0));
    m.project_to_constraint();
    double total = c.sum_alpha, magnitude = c.sum_alpha_nu;
    for (double a : st.alphas) {
      total += a;
      magnitude += std::fabs(a);
    }
    for (std::size_t i = 0; i < c.alphas.size(); ++i) {
      const double a = c.alphas[i];
      if (a == 0 || std::fabs(a) == 0.1) {
        EXPECT_EQ(st.alphas[i], a) << i;
      }
    }
    if (c.moves) {
      EXPECT_NEAR(total, 0, 1e-15);
      EXPECT_NEAR(magnitude, c.nu_C, 1e-15);
    } else {
      EXPECT_EQ(st.alphas, c.alphas);
    }
  }
}

struct restore_case {
  std::string name;
  std::vector<double> A, primal;
  double b0, b1;
  bool ok;
  std::vector<double> placed;  // expected values of members on a bound (NaN: free)
};

TEST(SvmNuRegression, OptimizerStepRestoresBothSumsOfTheSubproblem) {
  const double nan = std::nan("");
  const std::vector<restore_case> cases = {
      {"both sums off", {1, 1, -1, -1}, {0.3, 0.5, 0.2, 0.6}, 0.1, 1.7, true, {nan, nan, nan, nan}},
      {"near-bound members are placed first",
       {1, 1, -1, -1, 1},
       {1e-11, 0.4, 0.3, 1 - 1e-11, 0.2},
       -0.6,
       1.9,
       true,
       {0, nan, nan, 1, nan}},
      {"one side without free member, sums off",
       {1, 1, -1, -1},
       {0.3, 0.5, 0, 1},
       0.5,
       1.9,
       false,
       {nan, nan, 0, 1}},
      {"one side without free member, sums held",
       {1, 1, -1, -1},
       {0.3, 0.5, 0, 1},
       -0.2,
       1.8,
       true,
       {nan, nan, 0, 1}},
  };
  for (const restore_case& c : cases) {
    SCOPED_TRACE(c.name);
    nu_regression_probe m;
    m.state().is_zero = 1e-10;
    const int n = static_cast<int>(c.A.size());
    m.state().allocate_subproblem(n, 2);
    m.state().qp.n = n;
    m.state().primal = c.primal;
    for (int k = 0; k < n; ++k) {
      m.state().qp.A[k] = c.A[k];
      m.state().qp.l[k] = 0;
      m.state().qp.u[k] = 1;
    }
    m.state().qp.b[0] = c.b0;
    m.state().qp.b[1] = c.b1;
    EXPECT_EQ(m.restore_subproblem_sums(), c.ok);
    double s1 = 0, s2 = 0;
    for (int k = 0; k < n; ++k) {
      s1 += c.A[k] * m.state().primal[k];
      s2 += m.state().primal[k];
      if (!std::isnan(c.placed[k])) {
        EXPECT_EQ(m.state().primal[k], c.placed[k]) << k;
      }
    }
    if (c.ok) {
      EXPECT_NEAR(s1, c.b0, 1e-15);
      EXPECT_NEAR(s2, c.b1, 1e-15);
    }
  }
}

TEST(SvmNuRegression, ConvergenceEstimatesBothMultipliersFromTheFreeSides) {
  // Free positive gradients sum - y: 0.2 and 0.4; free negative y - sum:
  // -0.1 and 0.1. lambda_nu = -(0 + 0.3) / 2, lambda_eq = -(0.3 - 0) / 2.
  nu_regression_probe m;
  parameter_set p = nu_parameters(0.4, 1);
  p.verbosity = 4;
  m.init(nullptr, p);
  m.state().is_zero = 1e-10;
  m.state().Cpos = m.state().Cneg = 1;
  m.nu_variables().nu_C = 2;
  m.state().convergence_epsilon = 1e-3;
  machine_state st{{0.5, -0.5, 0.5, -0.5}, {0, 0.2, 0, 0}};
  st.bind(m, {0.2, 0.3, 0.4, -0.1});
  console_capture out;
  m.convergence();
  EXPECT_NEAR(m.nu_variables().lambda_nu, -0.15, 1e-15);
  EXPECT_NEAR(m.state().lambda_eq, -0.15, 1e-15);
  EXPECT_TRUE(out.has_line("lambda_eq = -0.15"));
  EXPECT_TRUE(out.has_line("lambda_nu = -0.15"));
}

TEST(SvmNuRegression, OptimumWithoutFreeVariableIsRecognised) {
  // Every support vector at a bound. Zeros: #0 d = 0.1 > 0, negative side,
  // g = y - sum = -0.1, so m- >= 0.1 (Z0); #1 d = -0.2, positive side,
  // g = sum - y = -0.2, so m+ >= 0.2 (Z1). At Cneg #2 g = -0.5, so
  // m+ <= 0.5 (P = -0.5); at -Cpos #3 g = -0.5, so m- <= 0.5 (N = -0.5).
  // Middles m+ = 0.35, m- = 0.3: lambda_eq = (Z1 + N - Z0 - P) / 4 = 0.025,
  // lambda_nu = (Z1 + Z0 - N - P) / 4 = 0.325, and every condition holds.
  nu_regression_probe m;
  parameter_set p = nu_parameters(1, 1);
  p.verbosity = 4;
  m.init(nullptr, p);
  m.state().is_zero = 1e-10;
  m.state().Cpos = m.state().Cneg = 1;
  m.nu_variables().nu_C = 2;
  m.state().convergence_epsilon = 1e-3;
  machine_state st{{0, 0, 1, -1}, {0, 0.2, 0.5, -0.5}};
  st.bind(m, {0.1, 0, 0, 0});
  console_capture out;
  EXPECT_EQ(m.convergence(), 1);
  EXPECT_NEAR(m.state().lambda_eq, 0.025, 1e-15);
  EXPECT_NEAR(m.nu_variables().lambda_nu, 0.325, 1e-15);
  EXPECT_TRUE(out.has_line("*** no SVs in convergence(), lambda_eq = 0.025."));
  EXPECT_TRUE(out.has_line("                             lambda_nu = 0.325."));
}

struct constraint_case {
  std::string name;
  std::vector<double> alphas;
  double nu_C;
  std::vector<std::string> lines;
};

TEST(SvmNuRegression, ConvergenceFailsOnEitherConstraint) {
  const std::vector<constraint_case> cases = {
      {"sum of alpha",
       {0.5, -0.3, 0.5, -0.5},
       1.8,
       {"alpha_sum 0.2", "sum_alpha 0",
        "No convergence: equality constraint violated: |0.2| >> 0"}},
      {"sum of magnitudes",
       {0.5, -0.5, 0.5, -0.5},
       1.5,
       {"alpha_nu_sum 2", "sum_alpha_nu 0",
        "No convergence: nu-equality constraint violated: |0.5| >> 0"}},
  };
  for (const constraint_case& c : cases) {
    SCOPED_TRACE(c.name);
    nu_regression_probe m;
    parameter_set p = nu_parameters(1, 1);
    p.verbosity = 3;
    m.init(nullptr, p);
    m.state().is_zero = 1e-10;
    m.state().Cpos = m.state().Cneg = 1;
    m.nu_variables().nu_C = c.nu_C;
    m.state().convergence_epsilon = 1e-3;
    machine_state st{c.alphas, {0, 0, 0, 0}};
    st.bind(m, {0, 0, 0, 0});
    console_capture out;
    EXPECT_EQ(m.convergence(), 0);
    for (const std::string& line : c.lines) EXPECT_TRUE(out.has_line(line)) << line;
    // The projection has run: both sums are back on target.
    double total = 0, magnitude = 0;
    for (double a : st.alphas) {
      total += a;
      magnitude += std::fabs(a);
    }
    EXPECT_NEAR(total, 0, 1e-15);
    EXPECT_NEAR(magnitude, c.nu_C, 1e-15);
  }
}

TEST(SvmNuRegression, ShrinkActsPastATwentieth) {
  struct shrink_case {
    std::string name;
    int n, to_shrink;
    std::vector<int> ready;    // indices whose counter reached shrink_const
    std::vector<int> leaving;  // the variables expected to be shrunk
  };
  std::vector<int> all, first_half;
  for (int i = 0; i < 40; ++i) all.push_back(i);
  for (int i = 0; i < 20; ++i) first_half.push_back(i);
  const std::vector<shrink_case> cases = {
      {"exactly a twentieth: nothing", 40, 2, {3, 7}, {}},
      {"past a twentieth", 40, 3, {3, 7, 20}, {3, 7, 20}},
      // The last variable moves into the place of the one shrunk and is
      // examined only in the next pass.
      {"every variable ready", 40, 40, all, first_half},
      {"a single variable stays", 1, 1, {0}, {}},
  };
  for (const shrink_case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter_set p = nu_parameters(0.5, 1);
    bound_machine b(noisy_curve(c.n, 9), p);
    nu_regression_probe& m = b.m;
    m.state().sum.assign(c.n, 0.0);
    m.state().at_bound.assign(c.n, 0);
    for (int i = 0; i < c.n; ++i) m.state().all_alphas[i] = (i % 2 ? -0.01 : 0.02) * (1 + i % 3);
    for (int i : c.ready) m.state().at_bound[i] = m.state().shrink_const;
    m.state().to_shrink = c.to_shrink;
    double expected_sum = 0, expected_nu = 0;
    for (int i : c.leaving) {
      expected_sum += m.state().all_alphas[i];
      expected_nu += std::fabs(m.state().all_alphas[i]);
    }
    m.shrink();
    EXPECT_EQ(m.state().examples_total, c.n - static_cast<int>(c.leaving.size()));
    EXPECT_NEAR(m.state().sum_alpha, expected_sum, 1e-15);
    EXPECT_NEAR(m.nu_variables().sum_alpha_nu, expected_nu, 1e-15);
    // Not reset: once past the threshold, later calls keep shrinking.
    EXPECT_EQ(m.state().to_shrink, c.to_shrink);
  }
}

struct statistics_case {
  std::string name;
  double Lpos, Lneg;
  std::vector<double> alphas, sums, ys;
  std::vector<std::string> lines;
};

TEST(SvmNuRegression, SpecialStatisticsPrintTheTube) {
  // Bounds 0.1, b = 0.1. Positive-side terms y - sum - b, negative-side
  // terms sum + b - y.
  const std::vector<statistics_case> cases = {
      {"equal costs: one average",
       1,
       1,
       {0.05, -0.05, 0.05, 0},
       {0.2, 0.1, 0.4, 9},
       {1, 0, 1, 9},
       {"epsilon = 0.46666667"}},
      {"different costs: one line per side",
       2,
       1,
       {0.05, -0.05, 0.05, 0},
       {0.2, 0.1, 0.4, 9},
       {1, 0, 1, 9},
       {"epsilon+ = 0.2", "epsilon- = 0.6"}},
      {"different costs, one side without free variable",
       2,
       1,
       {0.05, -0.1, 0.05, 0},
       {0.2, 0.1, 0.4, 9},
       {1, 0, 1, 9},
       {"epsilon = 0.6"}},
      {"no free variable",
       1,
       1,
       {0.1, -0.1, 0, 0},
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       {"ERROR: could not calculate epsilon.", "0\t0"}},
  };
  for (const statistics_case& c : cases) {
    SCOPED_TRACE(c.name);
    nu_regression_probe m;
    parameter_set p = nu_parameters(0.5, 1);
    p.Lpos = c.Lpos;
    p.Lneg = c.Lneg;
    machine_state st{c.alphas, c.ys};
    EXPECT_EQ(special_statistics_text(m, p, st, c.sums), joined_lines(c.lines));
  }
}

TEST(SvmNuRegression, BiasIsTheMidpointOfTheTwoSides) {
  // Residuals y - sum: free positive 0.5 and 0.5 (b + e), free negative
  // -0.1 (b - e), so b = 0.2 and e = 0.3; the plain average of all three
  // would give 0.3.
  auto set = make_set({{{0}, 0.6}, {{0}, 0.7}, {{0}, 0.1}, {{0}, 5}});
  nu_regression_probe m;
  parameter_set p = nu_parameters(0.5, 1);
  m.init(nullptr, p);
  m.state().is_zero = 1e-10;
  m.state().Cpos = m.state().Cneg = 1;
  m.bind_set(set.get());
  const double alphas[] = {0.3, 0.2, -0.5, 0};
  for (int i = 0; i < 4; ++i) m.state().all_alphas[i] = alphas[i];
  m.state().sum = {0.1, 0.2, 0.2, 0};
  m.compute_bias();
  EXPECT_NEAR(set->get_b(), 0.2, 1e-15);
  EXPECT_EQ(set->get_alpha(2), -0.5);
}

}  // namespace

}  // namespace marlin
