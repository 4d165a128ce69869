/*
 * Checks the fold arithmetic and the cross_validate driver without training a real SVM. Each
 * driver test fills a set with numbered examples and passes it with a recorder in place of the
 * machine. The recorder logs the ids it is given and returns results scripted by call number, so
 * folds, averages and console lines can be worked out by hand. Helper tests pin boundaries,
 * suffixes, fold counts and rejected settings.
 */
#include "driver/cross_validation.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "common/random.h"
#include "examples/example_set.h"
#include "learner/support/console_capture.h"
#include "learner/driver/scripted_machine.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

// n examples of dimension 1; example k stores the value k+1, so a fold's
// content can be read back as a list of ids. Targets alternate +1, -1.
void fill_numbered(example_set& set, int n) {
  set.set_dim(1);
  for (int k = 0; k < n; ++k) {
    // Ids start at 1, which keeps 0 free for ids_of to report an example without attributes.
    const double v[3] = {static_cast<double>(k + 1), k % 2 == 0 ? 1.0 : -1.0, 0.0};
    set.add_example(v);
  }
  set.set_has_y();
  set.compress();
}

// Reads the ids back from the first attribute, so it gives ids only while the set is unscaled.
std::vector<int> ids_of(const example_set& set) {
  std::vector<int> ids;
  for (int i = 0; i < set.size(); ++i) {
    const svm_example e = set.get_example(i);
    ids.push_back(e.length > 0 ? static_cast<int>(e.att[0].value) : 0);
  }
  return ids;
}

// Takes fold boundaries directly: boundaries 3 and 6 give the ids 4, 5, 6.
std::vector<int> range_ids(int first, int last) {  // first+1 .. last
  std::vector<int> ids(last - first);
  std::iota(ids.begin(), ids.end(), first + 1);
  return ids;
}

// Records what each step trains and tests on and returns known results:
// training step k has loss 10+k, VCdim 1+k, pred_loss 0.5 and the support
// vector counts of `svs` / `bsv`; test step k has loss k+1 and MAE 2(k+1).
struct recorder : marlin_testing::scripted_machine {
  // Indexed by training step without a bounds check, so a run may train at most as many times as
  // these lists have entries.
  std::vector<int> svs{1, 2, 4, 0, 0, 0, 0, 0, 0, 0};
  std::vector<int> bsv{0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::vector<int>> trained;
  std::vector<std::vector<int>> tested;
  int setups = 0;
  // The flags start true and are and-ed at each call, so a single violation in any step sticks
  // until the end.
  bool bound_before_training = true;
  bool alphas_zero = true;
  bool targets_marked = true;
  // Not owned; train only compares the address, to see that the set it gets is the one bound last.
  example_set* last_setup = nullptr;

  void bind(example_set& set) override {
    ++setups;
    last_setup = &set;
  }
  svm_result train(example_set& set) override {
    bound_before_training = bound_before_training && last_setup == &set;
    for (int i = 0; i < set.size(); ++i) alphas_zero = alphas_zero && set.get_alpha(i) == 0;
    targets_marked = targets_marked && set.has_y();
    // Taken before the push_back below, so k is the zero-based number of this call.
    const int k = static_cast<int>(trained.size());
    trained.push_back(ids_of(set));
    svm_result r;
    r.loss = 10 + k;
    r.VCdim = 1 + k;
    r.pred_loss = 0.5;
    r.number_svs = svs[k];
    r.number_bsv = bsv[k];
    return r;
  }
  // Sets only loss and MAE, leaving VCdim and the support vector counts at their defaults, so
  // those values in the final result must come from train.
  svm_result test(example_set& set) override {
    for (int i = 0; i < set.size(); ++i) alphas_zero = alphas_zero && set.get_alpha(i) == 0;
    targets_marked = targets_marked && set.has_y();
    const int k = static_cast<int>(tested.size());
    tested.push_back(ids_of(set));
    svm_result t;
    t.loss = k + 1;
    t.MAE = 2.0 * (k + 1);
    return t;
  }
};

// In-order folds let the tests state expected contents as plain id ranges. Tests that check
// console lines raise the verbosity themselves.
parameter_set quiet_parameters(int folds, int window) {
  parameter_set p;
  p.cross_validation = folds;
  p.cv_window = window;
  p.cv_inorder = 1;
  p.verbosity = 1;
  return p;
}

// The fraction is dropped: 3 * 10 / 4 = 7.5 gives 7. With i equal to folds the result is n, so the
// last fold reaches the end of the set.
TEST(FoldBoundary, IsTheIntegerPartOfIndexTimesSizeOverFolds) {
  struct row {
    int i, n, folds, expected;
  };
  const std::vector<row> rows = {
      {0, 7, 3, 0},
      {1, 7, 3, 2},
      {2, 7, 3, 4},
      {3, 7, 3, 7},
      {1, 10, 4, 2},
      {3, 10, 4, 7},
      {4, 10, 4, 10},
      {5, 5, 5, 5},
      // 60000 * 100000 does not fit into 32 bits.
      {60000, 100000, 100000, 60000},
      {3, 2000000000, 7, 857142857},
  };
  for (const row& r : rows) {
    EXPECT_EQ(fold_boundary(r.i, r.n, r.folds), r.expected) << r.i << " " << r.n << " " << r.folds;
  }
}

// Step 10 is shown to the user as 11 and still takes "st": only the last digit counts, with no
// exception for 11 to 13.
TEST(StepSuffix, FollowsTheLastDigitOfTheZeroBasedStep) {
  const std::vector<std::pair<int, std::string>> rows = {
      {0, "st"},  {1, "nd"},  {2, "rd"},  {3, "th"},  {9, "th"},   {10, "st"},
      {11, "nd"}, {12, "rd"}, {13, "th"}, {20, "st"}, {101, "nd"},
  };
  for (const auto& [i, suffix] : rows) EXPECT_EQ(step_suffix(i), suffix) << i;
}

// A count of zero, a negative count or one above the number of examples becomes one fold per
// example.
TEST(EffectiveFolds, FallsBackToLeaveOneOut) {
  EXPECT_EQ(effective_folds(10, 7), 7);
  EXPECT_EQ(effective_folds(0, 7), 7);
  EXPECT_EQ(effective_folds(-3, 7), 7);
  EXPECT_EQ(effective_folds(5, 7), 5);
  EXPECT_EQ(effective_folds(7, 7), 7);
}

// A window must be smaller than the effective fold count, or no fold is left to test. Without a
// window at least two folds are needed, since a single fold would be tested with nothing to train
// on. Zero folds on 10 examples become 10, so a window of 5 passes.
TEST(CrossValidationProblem, RejectsSettingsWithoutAStepOrWithAnEmptyTrainingFold) {
  struct row {
    int folds, window, n;
    bool rejected;
  };
  const std::vector<row> rows = {
      {5, 2, 10, false},
      {5, 4, 10, false},
      {5, 5, 10, true},
      {5, 7, 10, true},
      // 10 folds on 3 examples become 3 folds: a window of 3 leaves nothing.
      {10, 3, 3, true},
      {10, 2, 3, false},
      {1, 0, 10, true},
      {2, 0, 10, false},
      {1, 1, 10, true},
      {0, 5, 10, false},
  };
  for (const row& r : rows) {
    const std::string message = cross_validation_problem(quiet_parameters(r.folds, r.window), r.n);
    // Only the presence of a message is compared, so its wording can change without touching this
    // test.
    EXPECT_EQ(!message.empty(), r.rejected) << r.folds << " " << r.window << " " << r.n;
  }
}

TEST(CrossValidate, ThreeFoldsTestEachBlockOnceAndTrainOnTheRest) {
  example_set set;
  fill_numbered(set, 10);
  parameter_set p = quiet_parameters(3, 0);
  recorder rec;
  cross_validate(set, p, settings_as_read(p), rec);
  // Boundaries 0, 3, 6, 10.
  ASSERT_EQ(rec.tested.size(), 3u);
  EXPECT_EQ(rec.tested[0], range_ids(0, 3));
  EXPECT_EQ(rec.tested[1], range_ids(3, 6));
  EXPECT_EQ(rec.tested[2], range_ids(6, 10));
  EXPECT_EQ(rec.trained[0], range_ids(3, 10));
  // The middle step trains on two separate pieces, ids 1 to 3 and 7 to 10, joined in input order.
  std::vector<int> middle = range_ids(0, 3);
  for (int id : range_ids(6, 10)) middle.push_back(id);
  EXPECT_EQ(rec.trained[1], middle);
  EXPECT_EQ(rec.trained[2], range_ids(0, 6));
  EXPECT_EQ(rec.setups, 3);
  EXPECT_TRUE(rec.bound_before_training);
  EXPECT_TRUE(rec.targets_marked);
}

TEST(CrossValidate, MoreFoldsThanExamplesIsLeaveOneOut) {
  example_set set;
  fill_numbered(set, 7);
  parameter_set p = quiet_parameters(10, 0);
  p.verbosity = 3;
  recorder rec;
  console_capture console;
  cross_validate(set, p, settings_as_read(p), rec);
  ASSERT_EQ(rec.tested.size(), 7u);
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(rec.tested[k], std::vector<int>{k + 1});
    EXPECT_EQ(rec.trained[k].size(), 6u);
  }
  EXPECT_EQ(console.count_lines("beginning 7-fold crossvalidation"), 1);
  EXPECT_EQ(console.count_lines("Results of 7-fold cross-validation:"), 1);
  EXPECT_EQ(console.count_lines("7th step"), 1);
  // No line may start with 8, which would betray a step for the requested 10 folds instead of the
  // effective 7.
  EXPECT_EQ(console.count_prefix("8"), 0);
}

TEST(CrossValidate, SlidingWindowTrainsOnTheFoldsBeforeTheTestedOne) {
  example_set set;
  fill_numbered(set, 10);
  parameter_set p = quiet_parameters(5, 2);
  p.verbosity = 3;
  recorder rec;
  console_capture console;
  cross_validate(set, p, settings_as_read(p), rec);
  // Folds of two examples; steps i = 2, 3, 4.
  ASSERT_EQ(rec.tested.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    const int i = s + 2;
    // For i = 3 the training ids are 3 to 6 and the tested ones 7 and 8; ids 1 and 2 have dropped
    // out of the window.
    EXPECT_EQ(rec.trained[s], range_ids(2 * (i - 2), 2 * i)) << i;
    EXPECT_EQ(rec.tested[s], range_ids(2 * i, 2 * i + 2)) << i;
  }
  // The counts in the opening and closing lines are steps run, 3, not folds, while the step
  // headings number the tested fold and so begin at "3rd".
  EXPECT_EQ(console.count_lines("beginning 3 sliding window steps"), 1);
  EXPECT_EQ(console.count_lines("3rd step"), 1);
  EXPECT_EQ(console.count_lines("4th step"), 1);
  EXPECT_EQ(console.count_lines("5th step"), 1);
  EXPECT_EQ(console.count_lines("1st step"), 0);
  EXPECT_EQ(console.count_lines("Results of 3-fold cross-validation:"), 1);
  // The window keeps the input order.
  EXPECT_EQ(ids_of(set), range_ids(0, 10));
}

// The returned result mixes sources: loss and MAE come from the test steps, VCdim, pred_loss and
// the support counts from training.
TEST(CrossValidate, ReturnsTestAveragesSummedPredLossAndIntegerSupportCounts) {
  example_set set;
  fill_numbered(set, 9);
  parameter_set p = quiet_parameters(3, 0);
  p.verbosity = 2;
  recorder rec;
  console_capture console;
  const svm_result r = cross_validate(set, p, settings_as_read(p), rec);
  EXPECT_DOUBLE_EQ(r.loss, (1.0 + 2.0 + 3.0) / 3);  // test losses
  EXPECT_DOUBLE_EQ(r.MAE, (2.0 + 4.0 + 6.0) / 3);
  EXPECT_DOUBLE_EQ(r.VCdim, (1.0 + 2.0 + 3.0) / 3);  // training VCdim
  EXPECT_DOUBLE_EQ(r.pred_loss, 1.5);                // 3 x 0.5, not averaged
  EXPECT_EQ(r.number_svs, 2);                        // (1 + 2 + 4) / 3
  EXPECT_EQ(r.number_bsv, 0);                        // (0 + 1 + 1) / 3
  // The printed training loss is (10 + 11 + 12) / 3 = 11. Support counts print as fractions, 7 / 3
  // and 2 / 3, though the returned integers are cut to 2 and 0.
  const std::vector<std::string> expected = {
      "----------------------------------------",
      "Results of 3-fold cross-validation:",
      "-- Training set: --",
      "Loss: 11",
      "MAE: 0",
      "MSE: 0",
      "VCdim: 2",
      "Support Vectors : 2.3333333",
      "Bounded SVs     : 0.66666667",
      "-- Test set: --",
      "Loss: 2",
      "MAE: 4",
      "MSE: 0",
  };
  EXPECT_EQ(console.lines(), expected);
}

TEST(CrossValidate, StepBlockShowsSideLossesAndRatesWhenAsked) {
  example_set set;
  fill_numbered(set, 4);
  parameter_set p = quiet_parameters(2, 0);
  p.verbosity = 4;
  // With these two settings the block gains the rate and Loss+/Loss- lines, none of which appear
  // in the summary of the test above, which sets neither.
  p.is_pattern = 1;
  p.Lpos = 2;
  recorder rec;
  console_capture console;
  cross_validate(set, p, settings_as_read(p), rec);
  const std::vector<std::string> first_step = {
      "beginning 2-fold crossvalidation",
      "----------------------------------------",
      "1st step",
      "Initing examples sets",
      "Setting up the SVM",
      "Training",
      "Testing",
      "Training set:",
      "Loss: 10",
      "  Loss+: 0",
      "  Loss-: 0",
      "MAE: 0",
      "MSE: 0",
      "VCdim: 1",
      "Accuracy  : 0",
      "Precision : 0",
      "Recall    : 0",
      "Support Vectors : 1",
      "Bounded SVs     : 0",
      "Test set:",
      "Loss: 1",
      "  Loss+: 0",
      "  Loss-: 0",
      "Accuracy  : 0",
      "Precision : 0",
      "Recall    : 0",
      "----------------------------------------",
      "2nd step",
  };
  const auto lines = console.lines();
  // Must stop the test when output is short, because the range built below would otherwise run
  // past the end of lines.
  ASSERT_GE(lines.size(), first_step.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + first_step.size()), first_step);
}

TEST(CrossValidate, PermutesUnlessInOrderAndClearsEveryMultiplier) {
  example_set set;
  fill_numbered(set, 6);
  // Nonzero multipliers make the clearing visible, both in the fold sets and in the caller's set
  // after the run.
  for (int i = 0; i < 6; ++i) set.set_alpha(i, 0.25);
  parameter_set p = quiet_parameters(3, 0);
  p.cv_inorder = 0;

  // The expected order, from the generator rule written out here.
  std::vector<int> expected = range_ids(0, 6);
  std::uint32_t state = 1;
  for (int i = 0; i + 1 < 6; ++i) {
    // Relies on unsigned wraparound modulo 2^32. The first state is 2745024, whose upper bits give
    // r = 41, so j = 41 * 1 / 32768 = 0.
    state = state * 214013u + 2531011u;
    const int r = static_cast<int>((state >> 16) & 32767u);
    // As r is below 32768, j never exceeds i. The loop ends at i = 4, so id 6 stays last.
    const int j = static_cast<int>(static_cast<long long>(r) * (i + 1) / 32768);
    std::swap(expected[i], expected[j]);
  }

  // Puts the generator at the state the expected order was computed from; the reset at the end
  // keeps later tests independent of the draws made here.
  marlin_random::reset();
  recorder rec;
  cross_validate(set, p, settings_as_read(p), rec);
  EXPECT_EQ(ids_of(set), expected);
  EXPECT_TRUE(rec.alphas_zero);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(set.get_alpha(i), 0);
  marlin_random::reset();
}

TEST(CrossValidate, FoldSetsCarryTheTrainingScaling) {
  example_set set;
  fill_numbered(set, 6);
  set.scale(1);
  ASSERT_TRUE(set.is_scaled());
  parameter_set p = quiet_parameters(2, 0);

  // Checks each set, then delegates to recorder so that the calls are still logged.
  struct scaling_probe : recorder {
    const example_set* want = nullptr;
    bool same = true;
    void check(const example_set& s) {
      same = same && s.is_scaled();
      // The factors are compared only for a set that is scaled.
      if (!same) return;
      for (int d = 0; d <= 1; ++d) {
        same = same && s.get_exp(d) == want->get_exp(d) && s.get_var(d) == want->get_var(d);
      }
    }
    svm_result train(example_set& s) override {
      check(s);
      return recorder::train(s);
    }
    svm_result test(example_set& s) override {
      check(s);
      return recorder::test(s);
    }
  } probe;
  probe.want = &set;
  cross_validate(set, p, settings_as_read(p), probe);
  // The flag starts true and would also hold if nothing ran, so the number of trainings is checked
  // too.
  EXPECT_EQ(probe.trained.size(), 2u);
  EXPECT_TRUE(probe.same);
}

TEST(CrossValidate, RejectedSettingsRunNothingAndDivideByNothing) {
  example_set set;
  fill_numbered(set, 4);
  // A window of 4 over 4 folds leaves no step, so the averages would have a divisor of zero. The
  // run must return a zero result and print nothing, even at this verbosity.
  parameter_set p = quiet_parameters(4, 4);
  p.verbosity = 3;
  recorder rec;
  console_capture console;
  const svm_result r = cross_validate(set, p, settings_as_read(p), rec);
  EXPECT_EQ(rec.setups, 0);
  EXPECT_EQ(r.loss, 0);
  EXPECT_EQ(r.number_svs, 0);
  EXPECT_EQ(console.text(), "");
}

}  // namespace

}  // namespace marlin
