#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trainer/svm_nu_pattern.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

namespace {

struct formula_case {
  std::string name;
  double y, alpha, sum;
  int sign;
  double nabla, lambda;
};

// Cpos = Cneg = 2, lambda_eq = 0.3; gradient g = y*sum - 1.
TEST(PatternFormulas, SideGradientAndMultiplierByCase) {
  const std::vector<formula_case> cases = {
      {"positive at zero", 1, 0, 0.5, 1, -0.5, -0.5 + 0.3},
      {"positive at zero, optimal", 1, 0, 1.2, 1, 0.2, 0.2 + 0.3},
      {"positive at its bound", 1, 2, 1.4, 1, 0.4, -0.3 - 0.4},
      {"positive at its bound, optimal", 1, 2, 0.5, 1, -0.5, -0.3 + 0.5},
      {"within is_zero of the bound is free", 1, 2 - 1e-12, 0.5, 1, -0.5, -std::fabs(-0.5 + 0.3)},
      {"negative at its bound", -1, -2, -0.2, -1, 0.2 - 1, 0.3 - (0.2 - 1)},
      {"negative free", -1, -1, -1.5, -1, 1.5 - 1, -std::fabs(0.5 - 0.3)},
      {"negative at zero", -1, 0, 0.25, -1, -0.25 - 1, -1.25 - 0.3},
  };
  for (const formula_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_pattern m;
    machine_state st{{c.alpha}, {c.y}};
    st.bind(m, {c.sum});
    m.state().Cpos = m.state().Cneg = 2;
    m.state().lambda_eq = 0.3;
    m.state().is_zero = 1e-10;
    EXPECT_EQ(m.alpha_sign(0), c.sign);
    EXPECT_DOUBLE_EQ(m.nabla(0), c.nabla);
    EXPECT_DOUBLE_EQ(m.lambda(0), c.lambda);
  }
}

// Binary-exact values: lambda_eq 0.25, epsilon_pos 0.125, epsilon_neg 0.25,
// Cpos = Cneg = 2, is_zero 1e-10.
TEST(RegressionFormulas, SideGradientAndMultiplierByCase) {
  const double le = 0.25, ep = 0.125, en = 0.25;
  const std::vector<formula_case> cases = {
      // sum - y + lambda_eq = 0 exactly: the positive side.
      {"zero, undecided, positive side", 0.75, 0, 0.5, 1, 0.5 - 0.75 + en, 0.5 - 0.75 + en + le},
      {"zero, negative side", 0.5, 0, 1, -1, 0.5 - 1 + ep, 0.5 - 1 + ep - le},
      {"positive free", 1, 1, 0.25, 1, 0.25 - 1 + en, -std::fabs(0.25 - 1 + en + le)},
      {"positive at its bound", 1, 2, 0.25, 1, 0.25 - 1 + en, -le - 0.25 + 1 - en},
      {"negative at its bound", 0, -2, 1, -1, 0 - 1 + ep, le + 1 - 0 - ep},
      {"negative free", 0, -1, 1, -1, 0 - 1 + ep, -std::fabs(0 - 1 + ep - le)},
      {"tiny positive", 0.75, 5e-11, 0.5, 1, 0.5 - 0.75 + en, 0.5 - 0.75 + en + le},
      {"tiny negative", 0.75, -5e-11, 0.5, -1, 0.75 - 0.5 + ep, 0.75 - 0.5 + ep - le},
  };
  for (const formula_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_regression m;
    machine_state st{{c.alpha}, {c.y}};
    st.bind(m, {c.sum});
    m.state().Cpos = m.state().Cneg = 2;
    m.state().lambda_eq = le;
    m.state().epsilon_pos = ep;
    m.state().epsilon_neg = en;
    m.state().is_zero = 1e-10;
    EXPECT_EQ(m.alpha_sign(0), c.sign);
    EXPECT_DOUBLE_EQ(m.nabla(0), c.nabla);
    EXPECT_DOUBLE_EQ(m.lambda(0), c.lambda);
  }
}

struct feasible_case {
  std::string name;
  double y, alpha, sum;
  int at_bound_before;
  int result, at_bound_after, to_shrink_after;
  double alpha_after, nabla, lambda;
};

template <class probe>
void check_feasible(probe& m, const feasible_case& c, machine_state& st) {
  double g = 0, l = 0;
  m.state().at_bound[0] = c.at_bound_before;
  EXPECT_EQ(m.feasible(0, &g, &l), c.result);
  EXPECT_EQ(m.state().at_bound[0], c.at_bound_after);
  EXPECT_EQ(m.state().to_shrink, c.to_shrink_after);
  EXPECT_EQ(st.alphas[0], c.alpha_after);
  EXPECT_DOUBLE_EQ(g, c.nabla);
  EXPECT_DOUBLE_EQ(l, c.lambda);
}

// shrink_const 5, feasible_epsilon 0.5, lambda_eq 0.25, Cpos = Cneg = 2.
TEST(PatternFormulas, FeasibleCountsBoundsAndComparesTheEntryCounter) {
  const std::vector<feasible_case> cases = {
      // lambda 0.25 >= 0 at zero: counted; the entry count 4 < 5 keeps it a candidate.
      {"counter reaches shrink_const", 1, 0, 1, 4, 1, 5, 1, 0, 0, 0.25},
      {"optimal at zero, counted", 1, 0, 1.5, 0, 0, 1, 0, 0, 0.5, 0.75},
      {"violating at zero resets", 1, 0, 0.25, 3, 1, 0, 0, 0, -0.75, -0.5},
      {"free resets", 1, 1, 0.5, 3, 1, 0, 0, 1, -0.5, -0.25},
      {"entry counter at shrink_const excludes", -1, -2, 0.5, 5, 0, 6, 0, -2, -1.5, 1.75},
  };
  for (const feasible_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_pattern m;
    machine_state st{{c.alpha}, {c.y}};
    st.bind(m, {c.sum});
    m.state().Cpos = m.state().Cneg = 2;
    m.state().lambda_eq = 0.25;
    m.state().is_zero = 1e-10;
    m.state().shrink_const = 5;
    m.state().feasible_epsilon = 0.5;
    m.state().to_shrink = 0;
    check_feasible(m, c, st);
  }
}

// The svm form, which the nu machines use, compares the updated counter
// instead. At zero the nu classifier's lambda is sum + lambda_eq = 1.25.
TEST(SvmFeasible, ComparesTheUpdatedCounter) {
  svm_nu_pattern m;
  machine_state st{{0}, {1}};
  st.bind(m, {1});
  m.state().Cpos = m.state().Cneg = 2;
  m.state().lambda_eq = 0.25;
  m.state().is_zero = 1e-10;
  m.state().shrink_const = 5;
  m.state().feasible_epsilon = 2;
  m.state().to_shrink = 0;
  m.state().at_bound[0] = 4;
  double g = 0, l = 0;
  EXPECT_EQ(m.feasible(0, &g, &l), 0);
  EXPECT_EQ(m.state().at_bound[0], 5);
  EXPECT_EQ(m.state().to_shrink, 1);
  EXPECT_DOUBLE_EQ(l, 1.25);
}

// lambda_eq 0.25, epsilon_pos 0.125, epsilon_neg 0.25, shrink_const 5,
// feasible_epsilon 0.001, is_zero 1e-10, Cpos = Cneg = 2.
TEST(RegressionFormulas, FeasibleByCase) {
  const double le = 0.25, ep = 0.125, en = 0.25;
  const std::vector<feasible_case> cases = {
      // 1e-12 with lambda >= 0 becomes exactly 0; sum - y + lambda_eq > 0
      // puts it on the negative side, where it violates: not counted.
      {"tiny multiplier, side re-decided", 0.5, 1e-12, 1, 2, 1, 2, 0, 0, 0.5 - 1 + ep,
       0.5 - 1 + ep - le},
      // Re-decided on the positive side and optimal there: counted.
      {"tiny multiplier, stays positive", 0.5, 1e-12, 0.25, 4, 0, 5, 1, 0, 0.25 - 0.5 + en,
       0.25 - 0.5 + en + le},
      {"exact zero, optimal", 0.5, 0, 0.25, 0, 0, 1, 0, 0, 0.25 - 0.5 + en, 0.25 - 0.5 + en + le},
      {"exact zero, violating", 2, 0, 0.25, 3, 1, 0, 0, 0, 0.25 - 2 + en, 0.25 - 2 + en + le},
      {"at the positive bound, optimal", 2, 2, 0.5, 0, 0, 1, 0, 2, 0.5 - 2 + en,
       -le - (0.5 - 2 + en)},
      {"at the negative bound, violating", 2, -2, 0.5, 3, 1, 0, 0, -2, 2 - 0.5 + ep,
       le - (2 - 0.5 + ep)},
      {"free on the negative side", 0, -1, 1, 3, 1, 0, 0, -1, 0 - 1 + ep,
       -std::fabs(le - (0 - 1 + ep))},
  };
  for (const feasible_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_regression m;
    machine_state st{{c.alpha}, {c.y}};
    st.bind(m, {c.sum});
    m.state().Cpos = m.state().Cneg = 2;
    m.state().lambda_eq = le;
    m.state().epsilon_pos = ep;
    m.state().epsilon_neg = en;
    m.state().is_zero = 1e-10;
    m.state().shrink_const = 5;
    m.state().feasible_epsilon = 0.001;
    m.state().to_shrink = 0;
    check_feasible(m, c, st);
  }
}

}  // namespace

namespace {

// The bias estimate of the convergence test averages over free variables.
// A regression variable within is_zero of its bound is at the bound for the
// machine (its lambda says so) and must not enter the average; the
// classifier compares with its bounds exactly.
TEST(Convergence, BiasEstimateSkipsWhatTheMachineCountsAtABound) {
  struct estimate_case {
    std::string name;
    bool classifier;
  };
  // Variable 0: free, positive side, gradient -> wants lambda_eq = -nabla(0).
  // Variable 1: 5.55e-17 above -Cpos.
  const double near_bound = -0.1 + 5.551115123125783e-17;
  for (const estimate_case& c : std::vector<estimate_case>{
           {"regression", false},
           {"classifier", true},
       }) {
    SCOPED_TRACE(c.name);
    parameter_set p;
    p.verbosity = 0;
    svm_regression r;
    svm_pattern q;
    svm* m = c.classifier ? static_cast<svm*>(&q) : &r;
    machine_state st{{-near_bound, near_bound}, {1, -1}};
    std::vector<double> sums = {0.25, 0.5};
    double nabla0 = 0, nabla1 = 0;
    auto setup = [&](auto& probe) {
      probe.init(nullptr, p);
      st.bind(probe, sums);
      probe.state().is_pattern = c.classifier;
      probe.state().biased = 1;
      probe.state().Cpos = 0.1;
      probe.state().Cneg = 1;
      probe.state().is_zero = 1e-10;
      probe.state().convergence_epsilon = 1e-3;
      probe.state().lambda_eq = 0;
      nabla0 = probe.nabla(0);
      nabla1 = probe.nabla(1);
      m->convergence();
      return probe.state().lambda_eq;
    };
    const double estimate = c.classifier ? setup(q) : setup(r);
    // Regression: only variable 0 counts. Classifier: variable 1 is not
    // exactly on -Cpos, so it is free and counts too.
    const double expected = c.classifier ? (-nabla0 + nabla1) / 2 : -nabla0;
    EXPECT_DOUBLE_EQ(estimate, expected);
  }
}

}  // namespace

}  // namespace marlin
