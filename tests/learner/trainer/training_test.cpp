/*
 * Trains classification and regression machines end to end on small generated sets and two shipped
 * data files, then judges the outcome from outside. A training_case passes through
 * train_and_check, which runs the machine under a console capture and hands the resulting
 * multipliers to kkt_violation for an independent optimality check. The run fixture serves the
 * tests on parameters, printed messages and restarts, keeping one set and one machine across
 * successive calls. The kernel is bound to the set before the machine is initialised with it, and
 * the capture is opened before training because many checks read the printed text.
 */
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

// The machine's KKT conditions recomputed from scratch: kernel sums from
// kernel values, the bias estimate lambda_eq, and the multipliers the set
// carries. Returns the largest violation.
template <class probe>
double kkt_violation(probe& m, example_set& set, bound_kernel& k, bool classifier) {
  const int n = set.size();
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    double s = 0;
    // The multipliers are signed, so the label does not appear as a factor in the sum.
    for (int j = 0; j < n; ++j) s += set.get_alpha(j) * k.calc(set.get_example(j), set.get_example(i));
    const double a = set.get_alpha(i), y = set.get_y(i), le = m.state().lambda_eq;
    // Quadratic loss: the gradient of a^2 / (2 C L).
    s += a > 0 ? a * m.state().diagonal_neg : a < 0 ? a * m.state().diagonal_pos : 0;
    double v = 0;
    // A zero multiplier needs a margin of at least 1, one at its bound a margin of at most 1, and
    // one in between exactly 1. With y = -1 and s + le = -0.4 the margin is 0.4, so a zero
    // multiplier is violated by 0.6 and a bounded one by nothing. The bound is compared exactly,
    // so a multiplier a rounding error below C is held to the stricter middle rule.
    if (classifier) {
      const double margin = y * (s + le);
      const double C = y > 0 ? m.state().Cneg : m.state().Cpos;
      if (a == 0)
        v = std::max(0.0, 1 - margin);
      else if (std::fabs(a) == C)
        v = std::max(0.0, margin - 1);
      else
        v = std::fabs(margin - 1);
    } else {
      // The residual r must stay within [-ep, en] while the multiplier is zero, with z as the
      // tolerance for zero and for the bounds. Take ep = en = 0.1 and r = 0.3: a zero multiplier
      // is violated by 0.2, one at the upper bound Cneg by nothing, because there r only has to
      // reach en. Negative multipliers mirror this at -ep, with Cpos as their limit.
      const double r = y - (s + le), z = m.state().is_zero, ep = m.state().epsilon_pos, en = m.state().epsilon_neg;
      if (std::fabs(a) <= z)
        v = std::max({0.0, r - en, -ep - r});
      else if (a >= m.state().Cneg - z)
        v = std::max(0.0, en - r);
      else if (a <= -m.state().Cpos + z)
        v = std::max(0.0, r + ep);
      else if (a > 0)
        v = std::fabs(r - en);
      else
        v = std::fabs(r + ep);
    }
    worst = std::max(worst, v);
  }
  return worst;
}

// Since the multipliers are signed, the equality constraint of a biased machine is simply that
// this sum is zero.
double alpha_sum(const example_set& set) {
  double total = 0;
  for (int i = 0; i < set.size(); ++i) total += set.get_alpha(i);
  return total;
}

struct training_case {
  std::string name;
  bool classifier;
  bool radial;
  // A value of 0 asks the machine to derive C from the data.
  double C;
  int biased;
  int quadratic;  // 1: positive side, 2: negative side, 3: both
  int balance_cost;
  double epsilon;
  double convergence_epsilon;
};

// Checks one run against both its own messages and the recomputed conditions. The probe type picks
// the machine and must agree with c.classifier, which selects the formulas in kkt_violation.
template <class probe>
void train_and_check(const training_case& c, example_set& set, bound_kernel& k) {
  parameter_set p;
  p.is_pattern = c.classifier;
  p.scale_y = 0;
  p.C = c.C;
  p.biased = c.biased;
  // The two low bits of quadratic are split into separate switches: 2 gives pos = 0 and neg = 1, 3
  // sets both.
  p.quadraticLoss_pos = c.quadratic & 1;
  p.quadraticLoss_neg = (c.quadratic & 2) != 0;
  p.balance_cost = c.balance_cost;
  p.epsilon_pos = p.epsilon_neg = c.epsilon;
  p.convergence_epsilon = c.convergence_epsilon;
  p.verbosity = 2;
  k.init(p.kernel_cache, &set);
  probe m;
  m.init(&k, p);
  console_capture out;
  m.train(&set);
  const std::string text = out.text();
  const bool converged = out.has_line("*** Convergence");
  EXPECT_TRUE(converged);
  EXPECT_TRUE(set.has_alphas());
  if (c.biased) {
    EXPECT_LE(std::fabs(alpha_sum(set)), c.convergence_epsilon);
  } else {
    // Without a bias there is no sum constraint to test; instead the bias estimate has to be
    // exactly zero.
    EXPECT_EQ(m.state().lambda_eq, 0);
  }
  if (converged) {
    // The precision the run reports; the requested one unless the optimizer
    // had to relax it, in which case the validity line must be missing.
    const bool relaxed = m.state().convergence_epsilon > c.convergence_epsilon;
    EXPECT_EQ(text.find("The results are valid with an epsilon of ") != std::string::npos, !relaxed);
    // Relaxation fails the test even when the message agrees with it, so a passing case met the
    // precision it asked for.
    EXPECT_FALSE(relaxed);
    // The extra 1e-9 leaves room for rounding, since the kernel sums are rebuilt here in a
    // different way from the training run.
    EXPECT_LE(kkt_violation(m, set, k, c.classifier), std::max(m.state().convergence_epsilon, c.convergence_epsilon) + 1e-9);
  }
}

TEST(Training, ConvergedRunsSatisfyTheConstraintAndTheKktConditions) {
  const std::vector<training_case> cases = {
      {"classifier, radial, C 1", true, true, 1, 1, 0, 0, 0, 1e-3},
      {"classifier, radial, C 10, tight", true, true, 10, 1, 0, 0, 0, 1e-5},
      {"classifier, dot, C 0.1", true, false, 0.1, 1, 0, 0, 0, 1e-4},
      {"classifier, unbiased", true, true, 1, 0, 0, 0, 0, 1e-4},
      {"classifier, balanced costs", true, true, 2, 1, 0, 1, 0, 1e-4},
      {"classifier, C from the data", true, true, 0, 1, 0, 0, 0, 1e-4},
      {"classifier, quadratic loss", true, true, 1, 1, 3, 0, 0, 1e-3},
      {"regression, radial", false, true, 1, 1, 0, 0, 0.1, 1e-4},
      {"regression, dot, C 10", false, false, 10, 1, 0, 0, 0.05, 1e-4},
      {"regression, unbiased", false, true, 1, 0, 0, 0, 0.1, 1e-4},
      {"regression, no tube", false, true, 5, 1, 0, 0, 0, 1e-4},
      {"regression, quadratic loss below", false, true, 1, 1, 2, 0, 0.1, 1e-3},
  };
  for (const training_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set(c.classifier ? two_clouds(60, 7) : noisy_curve(50, 11));
    kernel_radial radial;
    radial.gamma = 0.5;
    kernel_dot dot;
    // The cast gives both arms the base type kernel; the two derived types have no common type of
    // their own. The result is a reference, so neither kernel is sliced.
    bound_kernel k(c.radial ? static_cast<kernel&>(radial) : dot);
    if (c.classifier)
      train_and_check<svm_pattern>(c, *set, k);
    else
      train_and_check<svm_regression>(c, *set, k);
  }
}

// Labels +1 / -1 handed to the regression machine: a regression on the
// labels, with variables free to take either side.
TEST(Training, LabelsTrainedAsRegression) {
  const training_case c{"labels as regression", false, true, 1, 1, 0, 0, 0.1, 1e-4};
  auto set = make_set(two_clouds(40, 3));
  kernel_radial radial;
  radial.gamma = 0.5;
  bound_kernel k(radial);
  train_and_check<svm_regression>(c, *set, k);
}

// Holds what has to outlive a single training run, so a test can change p or train again on the
// multipliers left in the set.
struct run {
  std::unique_ptr<example_set> set;
  kernel_radial k;
  std::unique_ptr<bound_kernel> bound;
  parameter_set p;
  svm_pattern m;
  run(int n, int verbosity) {
    set = make_set(two_clouds(n, 5));
    k.gamma = 0.5;
    p.is_pattern = 1;
    p.scale_y = 0;
    p.C = 1;
    p.verbosity = verbosity;
  }
  std::string train() {
    // Assigning the new binding destroys the previous one, so m.init must receive the new pointer
    // before m trains again.
    bound = std::make_unique<bound_kernel>(k);
    bound->init(p.kernel_cache, set.get());
    m.init(bound.get(), p);
    console_capture out;
    m.train(set.get());
    return out.text();
  }
};

// Fifty places are requested for eight examples; the caller's parameter must still read 50 after
// the run.
TEST(Training, WorkingSetLargerThanTheSetIsRestored) {
  run r(8, 0);
  r.p.working_set_size = 50;
  r.train();
  EXPECT_EQ(r.p.working_set_size, 50);
  EXPECT_TRUE(r.set->has_alphas());
}

// The parameters stay as given; a run on the costs the last one derived
// (what the driver hands on) derives nothing again.
TEST(Training, CFromTheDataIsDerivedOnce) {
  run r(30, 2);
  r.p.C = 0;
  const std::string first = r.train();
  double norm = 0;
  for (int i = 0; i < r.set->size(); ++i) norm += r.k.calc(r.set->get_example(i), r.set->get_example(i));
  // C is the reciprocal of the mean kernel diagonal: diagonal values 2 and 6 would give a mean of
  // 4 and C = 0.25.
  EXPECT_DOUBLE_EQ(r.m.costs_in_effect().C, 1 / (norm / r.set->size()));
  EXPECT_EQ(r.p.C, 0);
  EXPECT_NE(first.find("C set to "), std::string::npos);
  // Because p.C is still 0, the derived value has to be copied over by hand; being nonzero, it
  // keeps the second run from deriving again.
  r.p.C = r.m.costs_in_effect().C;
  const std::string second = r.train();
  EXPECT_EQ(second.find("C set to "), std::string::npos);
}

TEST(Training, BalanceCostTakesTheClassShares) {
  run r(30, 0);
  r.p.balance_cost = 1;
  r.train();
  // Each factor is the class's fraction of the 30 examples, so 12 positives would give Lpos = 0.4.
  // The shares appear in costs_in_effect, while p.Lpos keeps its value of 1.
  EXPECT_DOUBLE_EQ(r.m.costs_in_effect().Lpos, static_cast<double>(r.set->count_pos()) / 30);
  EXPECT_DOUBLE_EQ(r.m.costs_in_effect().Lneg, static_cast<double>(r.set->count_neg()) / 30);
  EXPECT_EQ(r.p.Lpos, 1);
}

TEST(Training, TimeUpIsReportedAtEveryVerbosity) {
  run r(40, 0);
  r.p.max_iterations = 1;
  const std::string text = r.train();
  // Comparing the whole text also proves that nothing else is printed at verbosity 0.
  EXPECT_EQ(text, "*** No convergence: Time up.\n");
  EXPECT_TRUE(r.set->has_alphas());
  // The run reports the precision it reached, not the requested one.
  EXPECT_GT(r.m.state().convergence_epsilon, r.p.convergence_epsilon);
}

TEST(Training, VerbosityThreePrintsOneDotPerIteration) {
  run r(40, 3);
  const std::string text = r.train();
  const std::string first_line = text.substr(0, text.find('\n'));
  ASSERT_FALSE(first_line.empty());
  EXPECT_EQ(first_line.find_first_not_of('.'), std::string::npos);
  const std::string done = "Done training: ";
  const std::size_t at = text.find(done);
  ASSERT_NE(at, std::string::npos);
  // The dots on the first line are counted against the number after the key; stoi stops at the
  // first character that is not part of it.
  EXPECT_EQ(std::stoi(text.substr(at + done.size())), static_cast<int>(first_line.size()));
  EXPECT_NE(text.find("\n*** Convergence\n"), std::string::npos);
}

TEST(Training, WarmStartReachesTheSameTargetFunction) {
  run r(40, 2);
  const std::string first = r.train();
  const std::string second = r.train();
  // The message tells a cold start from a warm one: the first run finds no multipliers in the set,
  // the second finds those of the first.
  EXPECT_EQ(first.find("Initialising variables, this may take some time."), std::string::npos);
  EXPECT_NE(second.find("Initialising variables, this may take some time."), std::string::npos);
  auto target = [](const std::string& t) {
    const std::string key = "Target function: ";
    return std::stod(t.substr(t.find(key) + key.size()));
  };
  // The tolerance is relative, because two runs may stop at slightly different points within the
  // precision: a target of -20 allows a difference of 0.02.
  EXPECT_NEAR(target(first), target(second), 1e-3 * std::fabs(target(first)));
}

TEST(Training, ShippedDataSetsTrainToConvergence) {
  for (const char* name : {"breast_cancer.train", "boston.train"}) {
    SCOPED_TRACE(name);
    input_file f(data_file(name));
    // These are assertions rather than expectations because the set and the kernel are
    // dereferenced below.
    ASSERT_EQ(f.sets.size(), 1u);
    ASSERT_NE(f.the_kernel, nullptr);
    example_set& set = *f.sets[0];
    parameter_set& p = f.parameters;
    p.verbosity = 2;
    // Scaling changes the example values, so it precedes binding the kernel to the set.
    if (p.scale) set.scale(p.scale_y);
    bound_kernel k(*f.the_kernel);
    k.init(p.kernel_cache, &set);
    console_capture out;
    if (p.is_pattern) {
      svm_pattern m;
      m.init(&k, p);
      m.train(&set);
      // The limit is the precision requested by the data file, so a result reached only at a
      // relaxed precision can fail here.
      EXPECT_LE(kkt_violation(m, set, k, true), p.convergence_epsilon + 1e-9);
    } else {
      svm_regression m;
      m.init(&k, p);
      m.train(&set);
      EXPECT_LE(kkt_violation(m, set, k, false), p.convergence_epsilon + 1e-9);
    }
    EXPECT_TRUE(out.has_line("*** Convergence"));
    EXPECT_LE(std::fabs(alpha_sum(set)), p.convergence_epsilon);
  }
}

}  // namespace

namespace {

// A zero or overflowing mean of K(i,i) would make C infinite or 0.
TEST(Training, CFromDegenerateDataFallsBackToOne) {
  struct degenerate_case {
    std::string name;
    std::vector<dense_row> rows;
  };
  // With the dot kernel, the zero rows give a mean of 0, whose reciprocal is infinite. In the
  // second case 1e200 squared exceeds the range of a double, so the mean is infinite and its
  // reciprocal 0.
  const std::vector<degenerate_case> cases = {
      {"all-zero examples", {{{0, 0}, 1}, {{0, 0}, -1}, {{0, 0}, 1}}},
      {"overflowing kernel diagonal", {{{1e200, 0}, 1}, {{0, 1}, -1}, {{2, 2}, 1}}},
  };
  for (const degenerate_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set(c.rows);
    bound_kernel k{kernel_dot()};
    parameter_set p;
    p.is_pattern = 1;
    p.scale_y = 0;
    p.C = 0;
    p.verbosity = 2;
    // The cap keeps the run short on such data; only the chosen C is checked, not convergence.
    p.max_iterations = 200;
    k.init(p.kernel_cache, set.get());
    svm_pattern m;
    m.init(&k, p);
    console_capture out;
    m.train(set.get());
    EXPECT_EQ(m.costs_in_effect().C, 1);
    EXPECT_TRUE(out.has_line("C set to 1"));
  }
}

}  // namespace

}  // namespace marlin
