/*
 * Checks the bias, loss, statistics, predictions, printed tables and weight file of the SVM
 * machines against figures worked by hand or recomputed from the multipliers. Some tests skip
 * training: they write multipliers, bounds and kernel sums straight into a machine's state and run
 * one calculation on it. The others train on a handful of points with a dot kernel, where a plain
 * weighted sum gives the same decision function. With a kernel in play the order is fixed:
 * initialise the kernel on a set, initialise the machine with kernel and parameters, then bind or
 * train on that same set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "trainer/model_statistics.h"
#include "trainer/statistics_printer.h"
#include "trainer/variable_blocks.h"
#include "driver/result_files.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

namespace {

// One final state and the bias it must give: signed multipliers, targets and kernel sums, index by
// index, with b as the expected result.
struct bias_case {
  std::string name;
  std::vector<double> alphas, ys, sums;
  double b;
};

// Cpos = Cneg = 1, epsilon_neg 0.25, epsilon_pos 0.125, is_zero 1e-10.
TEST(Bias, FreeVariablesThenZeroOnesThenAll) {
  // The results are 0.0625, -0.125 and -0.4375. A free positive multiplier gives y - sum -
  // epsilon_neg, a free negative one y - sum + epsilon_pos; the two fallback averages use y - sum
  // without any epsilon. In the first case the entries at 0 and at C would give -1 and 0.25, so
  // letting them in would shift the mean.
  const std::vector<bias_case> cases = {
      // Free: 0 gives 1 - 0.25 - 0.25, 1 gives -1 + 0.5 + 0.125.
      {"average over the free variables",
       {0.5, -0.5, 0, 1},
       {1, -1, 1, 1},
       {0.25, -0.5, 2, 0.75},
       ((1 - 0.25 - 0.25) + (-1 + 0.5 + 0.125)) / 2},
      // Only 0 and 3 sit at zero: the mean of y - sum over them.
      {"no free variable", {0, 1, -1, 0}, {1, 1, -1, -1}, {0.5, 2, 3, -0.25}, ((1 - 0.5) + (-1 + 0.25)) / 2},
      {"every variable at a C bound",
       {1, -1, 1, -1},
       {1, -1, 1, -1},
       {0.5, -2, 3, 0.25},
       ((1 - 0.5) + (-1 + 2) + (1 - 3) + (-1 - 0.25)) / 4},
  };
  for (const bias_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<dense_row> rows;
    // Each row has the same attribute because no kernel is set up here; the sums come from the
    // case, and only the targets matter.
    for (double y : c.ys) rows.push_back({{1}, y});
    auto set = make_set(rows);
    svm_pattern m;
    m.bind_set(set.get());
    machine_state st{c.alphas, c.ys};
    st.bind(m, c.sums);
    // With both bounds at 1, multipliers of 1 and -1 count as bounded and 0.5 and -0.5 as free,
    // which is what sorts the cases into the three rules.
    m.state().Cpos = m.state().Cneg = 1;
    m.state().epsilon_neg = 0.25;
    m.state().epsilon_pos = 0.125;
    m.state().is_zero = 1e-10;
    m.compute_bias();
    EXPECT_DOUBLE_EQ(set->get_b(), c.b);
    // Computing the bias must leave the multipliers in the set as they were.
    for (int i = 0; i < set->size(); ++i) EXPECT_EQ(set->get_alpha(i), c.alphas[i]);
  }
}

// Here p is the prediction and t the target. The pos settings apply when p lies above t, the neg
// settings when it lies below.
struct loss_case {
  std::string name;
  int is_pattern;
  double eps_pos, eps_neg, Lpos, Lneg;
  int quad_pos, quad_neg;
  double p, t, loss;
};

TEST(Loss, SidesInsensitivityCostsAndQuadraticLoss) {
  // Different costs and widths per side expose a swap: an over-estimate by 2 costs 2 * 1.5 = 3, an
  // under-estimate by 2 costs 3 * 1.75 = 5.25. The quadratic flag squares the excess before the
  // cost is applied. For a classifier only a wrong sign costs anything, so 5 against 1 is free,
  // and a prediction of exactly 0 counts as negative.
  const std::vector<loss_case> cases = {
      {"over-estimate", 0, 0.5, 0.25, 2, 3, 0, 0, 3, 1, 2 * (2 - 0.5)},
      {"under-estimate", 0, 0.5, 0.25, 2, 3, 0, 0, 1, 3, 3 * (2 - 0.25)},
      {"inside the tube", 0, 0.5, 0.25, 2, 3, 0, 0, 1.25, 1, 0},
      {"quadratic over-estimate", 0, 0.5, 0.25, 2, 3, 1, 0, 3, 1, 2 * 1.5 * 1.5},
      {"quadratic under-estimate", 0, 0.5, 0.25, 2, 3, 0, 1, 1, 3, 3 * 1.75 * 1.75},
      {"classifier, same sign", 1, 0, 0, 1, 1, 0, 0, 5, 1, 0},
      {"classifier, zero prediction for a negative", 1, 0, 0, 1, 1, 0, 0, 0, -1, 0},
      {"classifier, wrong sign", 1, 0, 0, 2, 1, 0, 0, 0.5, -1, 2 * 1.5},
      {"classifier, missed positive", 1, 0, 0, 1, 4, 0, 0, -0.5, 1, 4 * 1.5},
  };
  for (const loss_case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter_set p;
    p.epsilon_pos = c.eps_pos;
    p.epsilon_neg = c.eps_neg;
    p.Lpos = c.Lpos;
    p.Lneg = c.Lneg;
    p.quadraticLoss_pos = c.quad_pos;
    p.quadraticLoss_neg = c.quad_neg;
    p.is_pattern = c.is_pattern;
    svm_pattern m;
    // The loss depends on the parameters alone, so the machine gets no kernel.
    m.init(nullptr, p);
    EXPECT_DOUBLE_EQ(m.loss(c.p, c.t), c.loss);
  }
}

// The statistics as a function of a model and a final state, worked by hand
// on x = 1, -1, 2 (targets +1, -1, +1) under the dot kernel, alpha = 0.5,
// -0.5, 0 at the bounds 0.5, b = 0: sum_i = x_i, the predictions 1, -1, 2.
// Leave-one-out: R^2 = K(2,2) - K(1,2) = 6; both support vectors count as
// errors (6 >= 1), and each shifted prediction, 1 - 0.5 (2 + 6) and
// -1 + 0.5 (2 + 6), loses 4 against its target.
TEST(StatisticsOverModel, HandWorkedClassifierWithAndWithoutLeaveOneOut) {
  // Only the pred_ figures depend on the leave-one-out switch; everything else is asserted once,
  // with the same value for both cases.
  struct statistics_case {
    std::string name;
    int loo;
    double pred_accuracy, pred_precision, pred_recall, pred_loss;
  };
  // With leave-one-out only x = 2 stays correct, giving accuracy 1/3. One true positive stands
  // beside one negative counted as positive, so precision is 1/2, and one of two positives is
  // found, so recall is 1/2. The loss is (4 + 4 + 0) / 3.
  const std::vector<statistics_case> cases = {
      {"training figures", 0, 1, 1, 1, 0},
      {"leave-one-out estimates", 1, 1.0 / 3, 0.5, 0.5, 8.0 / 3},
  };
  for (const statistics_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = make_set({{{1}, 1}, {{-1}, -1}, {{2}, 1}});
    parameter_set p;
    p.is_pattern = 1;
    p.scale_y = 0;
    p.loo_estim = c.loo;
    bound_kernel k{kernel_dot()};
    k.init(p.kernel_cache, set.get());
    svm_pattern m;
    m.init(&k, p);
    // The model predicts from the set's multipliers, the state from its copy.
    set->set_alpha(0, 0.5);
    set->set_alpha(1, -0.5);
    // The multipliers have to be in the set before this call, since nothing below writes the
    // state's own copy of them.
    m.bind_set(set.get());
    decomposition_state& st = m.state();
    // Bounds equal to the size of the multipliers make both support vectors bounded ones, hence
    // number_bsv of 2 further down.
    st.Cneg = st.Cpos = 0.5;
    st.is_zero = 1e-10;
    st.sum = {1, -1, 2};
    // Half the requested precision counts as reached, which within_requested reports.
    st.convergence_epsilon = 0.5 * p.convergence_epsilon;
    set->set_b(0);
    const training_statistics s =
        compute_statistics(m.model(), st, variable_blocks(nullptr, 3, 1), {1, -1, 1});
    const svm_result& r = s.result;
    // The loss is 0 although x = 2 is predicted as 2 against a target of 1, since the sign is
    // right. MAE and MSE do see that distance, 1 over three examples.
    EXPECT_EQ(r.loss, 0);
    EXPECT_EQ(r.accuracy, 1);
    EXPECT_DOUBLE_EQ(r.MAE, 1.0 / 3);
    EXPECT_DOUBLE_EQ(r.MSE, 1.0 / 3);
    // The weight is 0.5 * 1 + 0.5 * 1 = 1 and the largest squared norm among the support vectors
    // is 1, so the figure is 1 * 1 + 1 = 2. The point x = 2 has squared norm 4 but a zero
    // multiplier, so it does not raise max_x.
    EXPECT_EQ(r.VCdim, 2);
    EXPECT_EQ(r.number_svs, 2);
    EXPECT_EQ(r.number_bsv, 2);
    EXPECT_DOUBLE_EQ(r.pred_accuracy, c.pred_accuracy);
    EXPECT_DOUBLE_EQ(r.pred_precision, c.pred_precision);
    EXPECT_DOUBLE_EQ(r.pred_recall, c.pred_recall);
    EXPECT_DOUBLE_EQ(r.pred_loss, c.pred_loss);
    EXPECT_EQ(s.over_count, 1);
    EXPECT_EQ(s.min_alpha, -0.5);
    EXPECT_EQ(s.max_alpha, 0.5);
    EXPECT_EQ(s.w_norm, 1);
    EXPECT_EQ(s.max_x, 1);
    EXPECT_EQ(s.true_pos, 2);
    EXPECT_EQ(s.true_neg, 1);
    EXPECT_TRUE(s.within_requested);
    EXPECT_EQ(s.loo, c.loo != 0);
  }
}

// The leave-one-out shift follows the side it is given: x = 1, -1 (targets
// 1, -1), alpha = 0.25, 0, so p = 0.25, -0.25, R^2 = 2 and the radius of #0
// is 0.25 (2 + 2) = 1. On the positive side it moves down to -0.75 and
// loses 1.75, on the negative side up to 1.25 and loses 0.25; over two
// examples.
TEST(StatisticsOverModel, LeaveOneOutShiftFollowsTheGivenSide) {
  auto set = make_set({{{1}, 1}, {{-1}, -1}});
  parameter_set p;
  p.scale_y = 0;
  p.loo_estim = 1;
  // Without an insensitive zone the loss is the full distance between the shifted prediction and
  // the target.
  p.epsilon_pos = p.epsilon_neg = 0;
  bound_kernel k{kernel_dot()};
  k.init(p.kernel_cache, set.get());
  svm_regression m;
  m.init(&k, p);
  set->set_alpha(0, 0.25);
  m.bind_set(set.get());
  decomposition_state& st = m.state();
  st.Cneg = st.Cpos = 1;
  st.is_zero = 1e-10;
  st.epsilon_pos = st.epsilon_neg = 0;
  st.sum = {0.25, -0.25};
  set->set_b(0);
  const variable_blocks blocks(nullptr, 2, 1);
  // The state is the same in both calls and only the side of #0 differs. Just #0 enters the
  // expected sum; #1 has a zero multiplier.
  EXPECT_DOUBLE_EQ(compute_statistics(m.model(), st, blocks, {1, 1}).result.pred_loss, 1.75 / 2);
  EXPECT_DOUBLE_EQ(compute_statistics(m.model(), st, blocks, {-1, 1}).result.pred_loss, 0.25 / 2);
}

// The model predicts from whatever its machine is bound to now: made
// before any binding, it follows each init and bind_set. Under the dot
// kernel f(x) = b + sum_i alpha_i x_i x.
TEST(ModelBinding, PredictionsFollowTheMachinesLatestBinding) {
  auto first = make_set({{{1}, 1}, {{-1}, -1}});
  auto second = make_set({{{2}, 1}, {{3}, -1}, {{-4}, 1}});
  first->set_alpha(0, 0.5);
  first->set_b(0.25);
  second->set_alpha(1, -0.5);
  second->set_alpha(2, 0.25);
  second->set_b(-1);
  parameter_set p;
  p.scale_y = 0;
  bound_kernel k1{kernel_dot()}, k2{kernel_dot()};
  k1.init(p.kernel_cache, first.get());
  k2.init(p.kernel_cache, second.get());
  svm_pattern m;
  auto probe = make_set({{{2}, 1}});
  m.init(&k1, p);
  m.bind_set(first.get());
  EXPECT_DOUBLE_EQ(m.predict(probe->get_example(0)), 0.25 + 0.5 * 1 * 2);
  m.init(&k2, p);
  // Both steps are needed to switch: init brings the kernel built on the second set, bind_set the
  // multipliers and bias that go with it. The expected value moves from 1.25 to -6.
  m.bind_set(second.get());
  EXPECT_DOUBLE_EQ(m.predict(probe->get_example(0)), -1 - 0.5 * 3 * 2 + 0.25 * -4 * 2);
  // The argument here is an index into the bound set, not a value: example 2 is x = -4, which
  // gives -1 + 6 + 4 = 9.
  EXPECT_DOUBLE_EQ(m.model().predict(2), -1 - 0.5 * 3 * -4 + 0.25 * -4 * -4);
}

TEST(ConfusionTable, LayoutFollowsTheDigitsOfTheTotal) {
  struct table_case {
    std::string name;
    int positives, true_pos, negatives, true_neg;
    std::vector<std::string> lines;
  };
  // Rows are the true class, columns the predicted one, so the off-diagonal cells are differences:
  // 1000 - 990 = 10 missed positives and 234 - 200 = 34 false ones. The rule under the header has
  // three dashes more per column than the total has digits: seven for 1234, four for 5, five for
  // 10.
  const std::vector<table_case> cases = {
      {"1234 examples: four digits",
       1000,
       990,
       234,
       200,
       {"", "Predicted values:", "   |    +  |    -", "---+-------+-------",
        " + |  990  |   10    (true pos)", " - |   34  |  200    (true neg)", ""}},
      {"five examples: one digit",
       3,
       3,
       2,
       0,
       {"", "Predicted values:", "   | +  | -", "---+----+----", " + |  3  |  0    (true pos)",
        " - |  2  |  0    (true neg)", ""}},
      {"ten examples: zero counts as one digit",
       4,
       0,
       6,
       6,
       {"", "Predicted values:", "   |  +  |  -", "---+-----+-----", " + |  0  |  4    (true pos)",
        " - |  0  |  6    (true neg)", ""}},
  };
  for (const table_case& c : cases) {
    SCOPED_TRACE(c.name);
    svm_pattern m;
    console_capture out;
    print_confusion_table(c.positives, c.true_pos, c.negatives, c.true_neg);
    std::string expected;
    for (const std::string& l : c.lines) expected += l + "\n";
    EXPECT_EQ(out.text(), expected);
  }
}

// A trained linear classifier on four points; every figure below is
// recomputed from the multipliers the set carries after training.
struct trained_line {
  // Members are destroyed in reverse order, so the machine goes before the parameters, kernel and
  // set it was given. The parameters must live as long as the machine, which still reads them
  // after training.
  std::unique_ptr<example_set> set;
  bound_kernel k{kernel_dot()};
  parameter_set p;
  svm_pattern m;
  svm_result r;
  std::string text;
  explicit trained_line(int verbosity, int loo = 0) {
    set = make_set({{{2, 0}, 1}, {{1, 1}, 1}, {{-1, 0}, -1}, {{0, -2}, -1}, {{0.5, 0.2}, -1}});
    p.is_pattern = 1;
    p.scale_y = 0;
    p.C = 1;
    p.verbosity = verbosity;
    p.loo_estim = loo;
    p.convergence_epsilon = 1e-6;
    k.init(p.kernel_cache, set.get());
    m.init(&k, p);
    // Each construction therefore writes wtest.dat into the current directory.
    m.write_weights_with(write_weight_file);
    console_capture out;
    r = m.train(set.get());
    text = out.text();
  }
  // Evaluates b + sum_i alpha_i (x_i . x) without the kernel or the model, as an independent
  // reference. Examples store index and value pairs, so x must be dense and long enough for every
  // attribute index in the set.
  double decision(const std::vector<double>& x) const {
    double f = set->get_b();
    for (int i = 0; i < set->size(); ++i) {
      const svm_example e = set->get_example(i);
      double dot = 0;
      for (int a = 0; a < e.length; ++a) dot += e.att[a].value * x[e.att[a].index];
      f += set->get_alpha(i) * dot;
    }
    return f;
  }
};

TEST(Statistics, ClassifierRecordLinesAndWeightFile) {
  // Removes a file left by an earlier training, so that what is read below was written by this
  // one.
  std::remove("wtest.dat");
  trained_line t(2);
  ASSERT_NE(t.text.find("*** Convergence"), std::string::npos);
  int tp = 0, tn = 0, svs = 0;
  double w[2] = {0, 0}, max_norm2 = 0;
  for (int i = 0; i < t.set->size(); ++i) {
    const svm_example e = t.set->get_example(i);
    std::vector<double> x(2, 0.0);
    for (int a = 0; a < e.length; ++a) x[e.att[a].index] = e.att[a].value;
    const double f = t.decision(x);
    // A decision value of exactly 0 counts as negative, the same convention as in the classifier
    // loss.
    if (t.set->get_y(i) > 0 && f > 0) ++tp;
    if (t.set->get_y(i) < 0 && f <= 0) ++tn;
    const double a = t.set->get_alpha(i);
    if (std::fabs(a) > 1e-10) ++svs;
    w[0] += a * x[0];
    w[1] += a * x[1];
    // Only points with a nonzero multiplier count towards the largest norm, which enters the VC
    // dimension below as |w|^2 * max + 1.
    if (a != 0) max_norm2 = std::max(max_norm2, x[0] * x[0] + x[1] * x[1]);
  }
  EXPECT_DOUBLE_EQ(t.r.accuracy, (tp + tn) / 5.0);
  EXPECT_DOUBLE_EQ(t.r.recall, tp / 2.0);
  EXPECT_EQ(t.r.number_svs, svs);
  // Without leave-one-out the predicted figures simply repeat the training ones.
  EXPECT_EQ(t.r.pred_accuracy, t.r.accuracy);
  EXPECT_NEAR(t.r.VCdim, (w[0] * w[0] + w[1] * w[1]) * max_norm2 + 1, 1e-9);
  for (const char* line : {"performance :", "Predicted values:", "Time for learning:", "=============",
                           "----------------------------------------"})
    EXPECT_NE(t.text.find(std::string(line) + "\n"), std::string::npos) << line;
  EXPECT_NE(t.text.find("Average loss  : "), std::string::npos);
  EXPECT_NE(t.text.find("The results are valid with an epsilon of "), std::string::npos);

  std::ifstream in("wtest.dat", std::ios::binary);
  float stored[2] = {0, 0};
  in.read(reinterpret_cast<char*>(stored), sizeof stored);
  // The file must hold exactly two raw floats: a full read followed at once by end of file rules
  // out a header or extra weights.
  ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(sizeof stored));
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  EXPECT_EQ(stored[0], static_cast<float>(w[0]));
  EXPECT_EQ(stored[1], static_cast<float>(w[1]));
}

TEST(Statistics, LooEstimatesArePrintedInParentheses) {
  trained_line t(2, 1);
  EXPECT_NE(t.text.find("performance (+estimators):\n"), std::string::npos);
  EXPECT_NE(t.text.find("Accuracy  : " ), std::string::npos);
  // The heading with estimators replaces the plain one; it is not printed in addition.
  EXPECT_EQ(t.text.find("performance :\n"), std::string::npos);
  EXPECT_GE(t.r.pred_accuracy, 0);
  EXPECT_LE(t.r.pred_accuracy, 1);
}

TEST(Statistics, QuietRunPrintsOnlyWhatEveryLevelPrints) {
  trained_line t(0);
  EXPECT_EQ(t.text, "");
}

TEST(TestSet, ClassifierFigures) {
  trained_line t(0);
  auto probe = make_set({{{3, 0}, 1}, {{-2, 0}, 1}, {{0, -3}, -1}, {{0, 3}, -1}});
  int tp = 0, tn = 0, pos = 0, neg = 0;
  double abs_err = 0;
  for (int i = 0; i < probe->size(); ++i) {
    const svm_example e = probe->get_example(i);
    std::vector<double> x(2, 0.0);
    for (int a = 0; a < e.length; ++a) x[e.att[a].index] = e.att[a].value;
    const double f = t.decision(x);
    const double y = probe->get_y(i);
    abs_err += std::fabs(y - f);
    if (y > 0) {
      ++pos;
      tp += f > 0;
    } else {
      ++neg;
      tn += f <= 0;
    }
  }
  const svm_result r = t.m.test(probe.get());
  EXPECT_DOUBLE_EQ(r.accuracy, static_cast<double>(tp + tn) / (pos + neg));
  // The denominator is everything predicted positive: the true positives plus the neg - tn
  // negatives that were taken for positive.
  EXPECT_DOUBLE_EQ(r.precision, static_cast<double>(tp) / (tp + neg - tn));
  EXPECT_DOUBLE_EQ(r.recall, static_cast<double>(tp) / pos);
  EXPECT_NEAR(r.MAE, abs_err / 4, 1e-12);
  // Testing fills in performance figures only; the support vector counts stay at 0.
  EXPECT_EQ(r.number_svs, 0);
  EXPECT_EQ(r.number_bsv, 0);
}

TEST(Prediction, SetPredictionsAndMinimum) {
  trained_line t(0);
  auto unseen = make_set({{{3, 0}, 0}, {{0, -3}, 0}});
  unseen->clear_has_y();
  // Predicting a whole set stores the results as its targets, marks it as having targets and
  // copies the bias into it.
  t.m.predict(unseen.get());
  EXPECT_TRUE(unseen->has_y());
  EXPECT_EQ(unseen->get_b(), t.set->get_b());
  EXPECT_DOUBLE_EQ(unseen->get_y(0), t.decision({3, 0}));
  EXPECT_DOUBLE_EQ(unseen->get_y(1), t.decision({0, -3}));
  // The minimum of 0 set below only shows an effect if this prediction lies under it, so the test
  // stops here otherwise.
  ASSERT_LT(unseen->get_y(1), 0);

  // Changing the parameters after training is enough, with no new init, because the machine reads
  // this object at prediction time.
  t.p.use_min_prediction = 1;
  t.p.min_prediction = 0;
  EXPECT_EQ(t.m.predict(unseen->get_example(1)), 0);
  EXPECT_DOUBLE_EQ(t.m.predict(unseen->get_example(0)), t.decision({3, 0}));
}

TEST(Statistics, RegressionHasNoClassificationFigures) {
  auto set = make_set({{{0}, 0.1}, {{1}, 0.9}, {{2}, 2.2}, {{3}, 2.8}, {{4}, 4.1}});
  bound_kernel k{kernel_dot()};
  parameter_set p;
  p.scale_y = 0;
  p.C = 1;
  p.verbosity = 2;
  k.init(p.kernel_cache, set.get());
  svm_regression m;
  m.init(&k, p);
  console_capture out;
  const svm_result r = m.train(set.get());
  // For regression, -1 marks a classification figure as not available, which keeps it apart from a
  // real score of 0.
  for (double v : {r.accuracy, r.precision, r.recall, r.pred_accuracy, r.pred_precision, r.pred_recall})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(out.text().find("performance"), std::string::npos);
  EXPECT_EQ(out.text().find("Predicted values:"), std::string::npos);
  EXPECT_EQ(r.pred_loss, r.loss);
}

// The weight writer sees every training's set right after the statistics,
// before the time table; a machine without one writes nothing and counts
// a writer's failure as an unwritten file.
TEST(WeightWriter, CalledAfterTheStatisticsOfEveryTraining) {
  auto set = make_set({{{2, 0}, 1}, {{1, 1}, 1}, {{-1, 0}, -1}, {{0, -2}, -1}});
  parameter_set p;
  p.is_pattern = 1;
  p.scale_y = 0;
  p.C = 1;
  p.verbosity = 2;
  bound_kernel k{kernel_dot()};
  k.init(p.kernel_cache, set.get());
  svm_pattern m;
  m.init(&k, p);
  console_capture out;
  m.train(set.get());
  EXPECT_EQ(m.unwritten_files(), 0);
  std::vector<std::string> seen;
  // Records the console text at the moment of the call, which shows what had been printed by then.
  // Returning false reports a failed write, so the two trainings below bring the count to 2.
  m.write_weights_with([&](const example_set& trained) {
    EXPECT_EQ(&trained, set.get());
    seen.push_back(out.text());
    return false;
  });
  m.train(set.get());
  m.train(set.get());
  ASSERT_EQ(seen.size(), 2u);
  for (const std::string& before : seen) {
    EXPECT_NE(before.rfind("Predicted values:"), std::string::npos);
  }
  // The captured text already holds the time table of the first training, which ran without a
  // writer. The search therefore starts at the latest confusion table and looks only at what this
  // training has printed.
  EXPECT_EQ(seen[0].find("Time for learning:", seen[0].rfind("Predicted values:")), std::string::npos);
  EXPECT_NE(seen[1].find("Time for learning:"), std::string::npos);
  EXPECT_EQ(m.unwritten_files(), 2);
}

// The weights of a scaled set go back to the units of the input: each
// attribute's weight is divided by its scale and multiplied by the
// target's.
TEST(WeightFile, ScaledWeightsAreMappedBackToInputUnits) {
  // Tests that train write "wtest.dat" too, side by side with this one: it
  // works in a directory of its own.
  struct own_directory {
    // This initialiser runs before the constructor body changes the directory, so it keeps the
    // place to return to.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    own_directory() {
      char pattern[] = "/tmp/marlin_weights_XXXXXX";
      // mkdtemp fills in the X characters in place, hence the writable array, and creates the
      // directory. On failure path stays empty and the working directory is left alone.
      if (mkdtemp(pattern) != nullptr) path = pattern;
      if (!path.empty()) std::filesystem::current_path(path);
    }
    ~own_directory() {
      // Leaves the directory before deleting it. The object is declared first in the test, so the
      // input stream opened later is closed by then, and an early return from an assertion cleans
      // up as well.
      std::filesystem::current_path(previous);
      if (!path.empty()) std::filesystem::remove_all(path);
    }
  } directory;
  ASSERT_FALSE(directory.path.empty());
  auto set = make_set({{{1, 4}, 2}, {{3, 8}, 6}, {{5, 0}, 1}});
  const double exp[3] = {0, 0, 0};
  // The first two entries scale the attributes, the last one the target. The stored weights are
  // thus 4.75 / 2 * 4 = 9.5 and 0.
  const double var[3] = {2, 0.5, 4};
  set->set_scaling(exp, var);
  const double alphas[3] = {0.5, -0.25, 1};
  for (int i = 0; i < 3; ++i) set->set_alpha(i, alphas[i]);
  std::remove("wtest.dat");
  write_weight_file(*set);
  // w_0 = 0.5 * 1 - 0.25 * 3 + 5 = 4.75, w_1 = 0.5 * 4 - 0.25 * 8 = 0.
  const float expected[2] = {static_cast<float>(4.75 / 2 * 4), static_cast<float>(0 / 0.5 * 4)};
  std::ifstream in("wtest.dat", std::ios::binary);
  // Starting from -1 makes sure the expected second weight of 0 really came from the file.
  float stored[2] = {-1, -1};
  in.read(reinterpret_cast<char*>(stored), sizeof stored);
  ASSERT_EQ(in.gcount(), static_cast<std::streamsize>(sizeof stored));
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
  EXPECT_EQ(stored[0], expected[0]);
  EXPECT_EQ(stored[1], expected[1]);
}

}  // namespace

}  // namespace marlin
