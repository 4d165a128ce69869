/*
 * Drives search_for_C with a fake training whose loss is a known function of C, so the candidates,
 * the chosen C and the printed lines can be predicted exactly. A search_fixture ties together the
 * example set, the parameters and the fake. The search writes each candidate into p.C and calls
 * the training, which records what it was given and leaves multiplier 1 on each example. The next
 * call therefore shows by what factor the search rescaled the multipliers. The cases cover the
 * step searches, additive 'a' and multiplicative 'm', the golden section 'g', and their stopping
 * rules.
 */
#include "driver/search_for_C.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "examples/example_set.h"
#include "learner/support/console_capture.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

// Attributes 1, 2, 3 with targets 1, -1, 1. The fake training never looks at these values and uses
// only the size and the multipliers.
void fill_small(example_set& set) {
  set.set_dim(1);
  for (int k = 0; k < 3; ++k) {
    const double v[3] = {static_cast<double>(k + 1), k % 2 == 0 ? 1.0 : -1.0, 0.0};
    set.add_example(v);
  }
  set.set_has_y();
  set.compress();
}

// Stands in for run_training: records every candidate C, the verbosity the
// training saw and the multiplier it started from, leaves multiplier 1 on
// every example, and reports loss = f(C) for a regression.
struct fake_training {
  std::function<double(double)> f;
  // Both pointers are borrowed and must be set before the first call. They have to outlive the
  // search.
  example_set* set = nullptr;
  parameter_set* p = nullptr;
  std::vector<double> candidates;
  std::vector<double> start_alphas;
  std::vector<int> verbosities;

  svm_result operator()(int verbosity) {
    candidates.push_back(p->C);
    // Read before the loop below overwrites the multipliers, so this is what the search left for
    // this candidate. Example 0 stands for the whole set.
    start_alphas.push_back(set->get_alpha(0));
    verbosities.push_back(verbosity);
    for (int i = 0; i < set->size(); ++i) set->set_alpha(i, 1.0);
    svm_result r;
    r.loss = f(p->C);
    r.MAE = p->C;  // lets a test see which candidate a result came from
    // The running number of the call, counted from 1, which tells apart results from trainings
    // with the same C.
    r.number_svs = static_cast<int>(candidates.size());
    return r;
  }
};

// The training holds pointers to the set and parameters of the same object, so a copied or moved
// fixture would still point into the old one.
struct search_fixture {
  example_set set;
  parameter_set p;
  fake_training training;

  search_fixture(char kind, double Cmin, double Cmax, double Cdelta,
                 std::function<double(double)> f) {
    fill_small(set);
    p.search_C = kind;
    p.Cmin = Cmin;
    p.Cmax = Cmax;
    p.Cdelta = Cdelta;
    p.verbosity = 1;
    training.f = std::move(f);
    training.set = &set;
    training.p = &p;
  }
  svm_result run() {
    // The lambda refers to the training member, so the records end up there. Passing the fake by
    // value would fill a copy that the tests never see.
    return search_for_C(p, set, [this](int verbosity) { return training(verbosity); });
  }
};

TEST(SearchCriterion, DependsOnTheKindOfMachineAndOnCrossValidation) {
  svm_result r;
  r.loss = 0.3;
  r.accuracy = 0.75;
  r.pred_accuracy = 0.6;
  struct row {
    int is_pattern, cross_validation;
    double expected;
  };
  // A classifier is judged by 1 - accuracy with cross-validation and by 1 - pred_accuracy without
  // it, a regression by its loss in both cases. A negative fold count is treated as no
  // cross-validation.
  const std::vector<row> rows = {
      {1, 0, 1 - 0.6}, {1, 5, 1 - 0.75}, {0, 0, 0.3}, {0, 5, 0.3}, {1, -1, 1 - 0.6},
  };
  for (const row& c : rows) {
    parameter_set p;
    p.is_pattern = c.is_pattern;
    p.cross_validation = c.cross_validation;
    EXPECT_DOUBLE_EQ(search_criterion(p, r), c.expected)
        << c.is_pattern << " " << c.cross_validation;
  }
}

// search_by changes the figure of a cross-validated classifier alone.
TEST(SearchCriterion, SearchByNamesTheCrossValidatedFigure) {
  svm_result r;
  r.loss = 0.3;
  r.accuracy = 0.75;
  r.pred_accuracy = 0.6;
  r.balanced_accuracy = 0.7;
  r.auc = 0.9;
  struct row {
    char by;
    int is_pattern, cross_validation;
    double expected;
  };
  // With five folds 'b' takes the balanced accuracy, 1 - 0.7, 'u' the auc, 1 - 0.9, and 'a' the
  // plain accuracy. The last two rows show the letter being ignored: without folds the predicted
  // accuracy counts, and for a regression the loss.
  const std::vector<row> rows = {
      {'b', 1, 5, 1 - 0.7}, {'u', 1, 5, 1 - 0.9}, {'a', 1, 5, 1 - 0.75},
      {'b', 1, 0, 1 - 0.6}, {'u', 0, 5, 0.3},
  };
  for (const row& c : rows) {
    parameter_set p;
    p.search_by = c.by;
    p.is_pattern = c.is_pattern;
    p.cross_validation = c.cross_validation;
    EXPECT_DOUBLE_EQ(search_criterion(p, r), c.expected) << c.by << " " << c.cross_validation;
  }
}

TEST(StepSearch, CandidateSequences) {
  // The bowl has its least value at C = 2, flat produces nothing but ties, and rising makes the
  // first candidate the best.
  auto bowl = [](double C) { return (C - 2) * (C - 2); };
  auto flat = [](double) { return 1.0; };
  auto rising = [](double C) { return C; };
  struct row {
    const char* name;
    char kind;
    double Cmin, Cmax, Cdelta;
    int search_stop;
    std::function<double(double)> f;
    std::vector<double> candidates;
    double optimum;
  };
  // With search_stop 2 and rising, C = 1 is best and 2 and 3 do not improve, so the search ends
  // after three. With the bowl, C = 2 improves and restarts the count, so 3 and 4 are still tried.
  // A factor that cannot make C grow ends after one candidate unless search_stop is there to end
  // the loop. An empty interval leaves C at Cmin.
  const std::vector<row> rows = {
      {"default interval", 'a', 1, 1, 1, 0, bowl, {1}, 1},
      {"additive", 'a', 1, 3, 1, 0, bowl, {1, 2, 3}, 2},
      {"additive ties keep the earliest", 'a', 1, 3, 1, 0, flat, {1, 2, 3}, 1},
      {"additive half steps", 'a', 0.5, 2, 0.5, 0, bowl, {0.5, 1, 1.5, 2}, 2},
      {"multiplicative", 'm', 0.01, 100, 10, 0, rising, {0.01, 0.1, 1, 10, 100}, 0.01},
      {"search_stop after two without improvement", 'a', 1, 10, 1, 2, rising, {1, 2, 3}, 1},
      {"search_stop resets on improvement", 'a', 1, 10, 1, 2, bowl, {1, 2, 3, 4}, 2},
      {"factor 1 with search_stop", 'm', 1, 10, 1, 2, flat, {1, 1, 1}, 1},
      {"factor 1 without search_stop ends", 'm', 1, 10, 1, 0, flat, {1}, 1},
      {"factor below 1 ends", 'm', 1, 10, 0.5, 0, flat, {1}, 1},
      {"multiplicative from 0 ends", 'm', 0, 10, 10, 0, flat, {0}, 0},
      {"additive from 0", 'a', 0, 2, 1, 0, bowl, {0, 1, 2}, 2},
      {"Cmin above Cmax tries nothing", 'a', 5, 1, 1, 0, bowl, {}, 5},
  };
  for (const row& c : rows) {
    search_fixture s(c.kind, c.Cmin, c.Cmax, c.Cdelta, c.f);
    s.p.search_stop = c.search_stop;
    {
      console_capture quiet;
      s.run();
    }
    ASSERT_EQ(s.training.candidates.size(), c.candidates.size()) << c.name;
    for (std::size_t k = 0; k < c.candidates.size(); ++k) {
      // The tolerance is relative, because repeated multiplication by 10 from 0.01 is not exact.
      // For candidate 0 it becomes 0 and demands equality.
      EXPECT_NEAR(s.training.candidates[k], c.candidates[k], 1e-12 * c.candidates[k]) << c.name;
    }
    EXPECT_DOUBLE_EQ(s.p.C, c.optimum) << c.name;
  }
}

TEST(StepSearch, ReportsTheBestStatisticsAndRestoresVerbosity) {
  // The least loss is at the third of four candidates. MAE 3 and call number 3 thus prove that the
  // best result is returned and not the last one, which had C = 4.
  search_fixture s('a', 1, 4, 1, [](double C) { return (C - 3) * (C - 3); });
  s.p.verbosity = 3;
  console_capture console;
  const svm_result r = s.run();
  EXPECT_EQ(r.MAE, 3);  // the result of the run with C = 3
  EXPECT_EQ(r.number_svs, 3);
  EXPECT_EQ(s.p.verbosity, 3);
  // With p.verbosity at 3 each training is handed only 1, so its own output does not mix with the
  // lines of the search.
  for (int v : s.training.verbosities) EXPECT_EQ(v, 1);
}

TEST(StepSearch, StartsEachCandidateFromTheRescaledMultipliers) {
  // The candidates are 0.5, 1, 2, 4 and 8, each twice the one before, so the same rescaling factor
  // is expected at every step after the first.
  search_fixture s('m', 0.5, 8, 2, [](double C) { return C; });
  s.set.set_alpha(0, 7.0);  // stale multipliers are cleared before the first candidate
  {
    console_capture quiet;
    s.run();
  }
  // The fake leaves multiplier 1; the next candidate finds 1 * C / prev = 2.
  const std::vector<double> expected = {0, 2, 2, 2, 2};
  EXPECT_EQ(s.training.start_alphas, expected);
}

TEST(StepSearch, RescalingFromZeroStartsFromZeroInsteadOfInfinity) {
  // The candidates are 0, 1 and 2. Going from 0 to 1 the factor C / prev would divide by zero, so
  // the multipliers start from 0; from 1 to 2 the factor is 2 again.
  search_fixture s('a', 0, 2, 1, [](double C) { return C; });
  {
    console_capture quiet;
    s.run();
  }
  const std::vector<double> expected = {0, 0, 2};
  EXPECT_EQ(s.training.start_alphas, expected);
}

TEST(StepSearch, PrintsEachCandidateAtVerbosityThree) {
  search_fixture s('a', 1, 2, 1, [](double C) { return C / 4; });
  s.p.verbosity = 3;
  s.p.is_pattern = 0;
  console_capture console;
  s.run();
  // The result block describes the training with C = 1, the better one: its loss 0.25, its MAE 1
  // and call number 1 as support vectors. The fake does not set the other figures, and they print
  // as 0.
  const std::vector<std::string> expected = {
      "starting search for C",
      "C = 1 :",
      "loss = 0.25",
      "C = 2 :",
      "loss = 0.5",
      "*** Optimal C is 1",
      "result:",
      "Loss: 0.25",
      "MAE: 1",
      "MSE: 0",
      "VCdim <= 0",
      "Support Vectors : 1",
      "Bounded SVs     : 0",
  };
  EXPECT_EQ(console.lines(), expected);
}

TEST(StepSearch, ClassifierLinesAndVerbosityFour) {
  search_fixture s('a', 1, 1, 1, [](double) { return 0.0; });
  s.p.verbosity = 4;
  s.p.is_pattern = 1;
  s.p.Lneg = 3;
  console_capture console;
  s.run();
  // Beyond the regression case, the candidate's C is repeated and accuracy and predicted accuracy
  // follow the loss. The result block gains the classifier figures, which are 0 because the fake
  // sets no accuracy.
  const std::vector<std::string> expected = {
      "starting search for C",
      "C = 1 :",
      "C = 1",
      "loss = 0",
      "accuracy = 0",
      "predicted accuracy = 0",
      "*** Optimal C is 1",
      "result:",
      "Loss: 0",
      "  Loss+: 0",
      "  Loss-: 0",
      "predicted Loss: 0",
      "MAE: 1",
      "MSE: 0",
      "VCdim <= 0",
      "Accuracy  : 0",
      "Precision : 0",
      "Recall    : 0",
      "predicted Accuracy  : 0",
      "predicted Precision : 0",
      "predicted Recall    : 0",
      "Support Vectors : 1",
      "Bounded SVs     : 0",
  };
  EXPECT_EQ(console.lines(), expected);
}

TEST(StepSearch, VerbosityOnePrintsOnlyTheOptimum) {
  search_fixture s('a', 1, 3, 1, [](double C) { return (C - 2) * (C - 2); });
  console_capture console;
  s.run();
  EXPECT_EQ(console.lines(), std::vector<std::string>{"*** Optimal C is 2"});
}

TEST(StepSearch, NoCandidateGivesNoResultBlock) {
  // No training runs at all, so the returned result keeps its default values, but the optimum line
  // still appears with Cmin as C.
  search_fixture s('a', 5, 1, 1, [](double C) { return C; });
  s.p.verbosity = 2;
  console_capture console;
  const svm_result r = s.run();
  EXPECT_EQ(console.count_prefix("*** WARNING: Cmin is greater than Cmax"), 1);
  EXPECT_EQ(console.count_lines("*** Optimal C is 5"), 1);
  EXPECT_EQ(console.count_lines("result:"), 0);
  EXPECT_EQ(r.number_svs, 0);
}

TEST(GoldenSection, NarrowsToTheMinimumWithinCdeltaOfTheLowerEnd) {
  search_fixture s('g', 1, 100, 0.1, [](double C) { return (C - 30) * (C - 30); });
  s.p.verbosity = 3;
  console_capture console;
  const svm_result r = s.run();
  const auto& c = s.training.candidates;
  ASSERT_GE(c.size(), 3u);
  // The two inner points of [1, 100], worked out by hand.
  EXPECT_NEAR(c[0], 38.814635089, 1e-9);
  // For the interval [1, 100] the points are 0.618 * 1 + 0.382 * 100 and 0.382 * 1 + 0.618 * 100.
  EXPECT_NEAR(c[1], 62.185364911, 1e-9);
  // Unlike the step search, the golden section returns the last training's figures, which need not
  // be those of the reported C.
  EXPECT_DOUBLE_EQ(r.MAE, c.back());  // statistics of the last training

  // "*** Optimal C is " C " +/-" half-width, with the width condition met.
  const auto lines = console.lines();
  int found = 0;
  for (const std::string& line : lines) {
    const std::string head = "*** Optimal C is ";
    if (line.rfind(head, 0) != 0) continue;
    ++found;
    const std::size_t cut = line.find(" +/-");
    ASSERT_NE(cut, std::string::npos) << line;
    const double C = std::stod(line.substr(head.size(), cut - head.size()));
    // Skips the four characters of " +/-". What follows is half the width of the final interval.
    const double half = std::stod(line.substr(cut + 4));
    EXPECT_NEAR(C, s.p.C, 1e-6 * C);
    EXPECT_GT(half, 0);
    // The search ends once the width is at most Cdelta times the lower end: around C = 30 that is
    // about 3. The small slack covers the rounding of the printed numbers.
    EXPECT_LE(2 * half, 0.1 * (C - half) * (1 + 1e-6));
    // The true minimum must lie inside the reported interval.
    EXPECT_LE(std::fabs(C - 30), half * (1 + 1e-6));
  }
  EXPECT_EQ(found, 1);
  EXPECT_EQ(console.count_prefix("C in [1,100]"), 1);
  // The first two trainings only set up the inner points. After them each step prints its interval
  // and trains once.
  EXPECT_EQ(static_cast<std::size_t>(console.count_prefix("C in [")), c.size() - 2);
}

TEST(GoldenSection, ContinuesWithTheUpperPointOnTies) {
  search_fixture s('g', 1, 100, 10, [](double) { return 1.0; });
  {
    console_capture quiet;
    s.run();
  }
  // Equal values move the lower end up: the third candidate is the new b.
  const double g = 0.618033989;
  // Here a is about 38.81 and b about 62.19. After the tie the interval is [38.81, 100], the old b
  // serves as its lower inner point, and only the new upper one, about 76.63, needs training.
  const double a = g * 1 + (1 - g) * 100;
  const double b = (1 - g) * 1 + g * 100;
  ASSERT_GE(s.training.candidates.size(), 3u);
  // The comparison allows only a few units in the last place, so the nine-digit ratio must be the
  // one the search uses. A more exact golden ratio would fail here.
  EXPECT_DOUBLE_EQ(s.training.candidates[2], (1 - g) * a + g * 100);
  EXPECT_GT(s.training.candidates[2], b);
}

TEST(GoldenSection, WarmStartsFromTheRescaledMultipliers) {
  search_fixture s('g', 1, 100, 0.5, [](double C) { return (C - 30) * (C - 30); });
  {
    console_capture quiet;
    s.run();
  }
  const auto& c = s.training.candidates;
  const auto& start = s.training.start_alphas;
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(start[0], 0);
  // Candidates can fall as well as rise. The third is about 24.37 after 62.19, so its multipliers
  // start near 0.39.
  for (std::size_t k = 1; k < c.size(); ++k) EXPECT_DOUBLE_EQ(start[k], c[k] / c[k - 1]) << k;
}

TEST(GoldenSection, LowerEndZeroEndsAfterTheStepLimit) {
  // The loss rises with C, so the upper end keeps falling while the lower end stays 0. The allowed
  // width, Cdelta times the lower end, is then 0 and never reached, and only the step limit ends
  // the loop.
  search_fixture s('g', 0, 1, 0.1, [](double C) { return C; });
  console_capture console;
  s.run();
  EXPECT_EQ(s.training.candidates.size(), static_cast<std::size_t>(golden_section_step_limit + 2));
  EXPECT_EQ(console.count_prefix("*** WARNING: search for C stopped after"), 1);
  EXPECT_LT(s.p.C, 1e-10);
}

TEST(GoldenSection, VerbosityOnePrintsOnlyTheOptimum) {
  search_fixture s('g', 1, 100, 0.1, [](double C) { return (C - 30) * (C - 30); });
  console_capture console;
  s.run();
  const auto lines = console.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("*** Optimal C is ", 0), 0u);
  EXPECT_NE(lines[0].find(" +/-"), std::string::npos);
}

}  // namespace

namespace {

// The training with the chosen C starts from the last candidate's
// multipliers rescaled to it, so they stay within the chosen C's box.
TEST(SearchForC, LeavesTheMultipliersRescaledToTheChosenC) {
  struct row {
    const char* name;
    char kind;
    double Cmin, Cmax, Cdelta;
    std::function<double(double)> f;
    double chosen;
  };
  // In the first row the last candidate is 100 and the chosen C is 0.01, so the multipliers must
  // shrink from 1 to 0.0001. In the second the chosen C is the last candidate and the factor is 1.
  const std::vector<row> rows = {
      {"step search chooses the first of five", 'm', 0.01, 100, 10, [](double C) { return C; },
       0.01},
      {"step search chooses the last", 'a', 1, 3, 1, [](double C) { return -C; }, 3},
      {"golden section", 'g', 1, 9, 0.01, [](double C) { return (C - 2) * (C - 2); }, 2},
  };
  for (const row& c : rows) {
    search_fixture s(c.kind, c.Cmin, c.Cmax, c.Cdelta, c.f);
    {
      console_capture quiet;
      s.run();
    }
    // Five percent is enough, since the golden section reports a point of its final interval and
    // not the exact minimum.
    EXPECT_NEAR(s.p.C, c.chosen, 0.05 * c.chosen) << c.name;
    // The fake leaves multiplier 1 after the last candidate's C.
    const double last = s.training.candidates.back();
    for (int i = 0; i < s.set.size(); ++i)
      EXPECT_DOUBLE_EQ(s.set.get_alpha(i), s.p.C / last) << c.name;
  }
}

TEST(StepSearch, EndsAfterTheCandidateLimitWithAWarning) {
  // A factor one ulp above 1 would give some 3e15 candidates below 1e300.
  search_fixture s('m', 1, 1e300, 1.0000000000000002, [](double C) { return C; });
  console_capture console;
  s.run();
  EXPECT_EQ(s.training.candidates.size(), static_cast<std::size_t>(search_candidate_limit));
  EXPECT_NE(console.text().find("*** WARNING: the search for C ends after 1000 candidates\n"),
            std::string::npos);
  // A search that ends by itself at the limit says nothing.
  search_fixture exact('a', 1, 1000, 1, [](double C) { return C; });
  console_capture quiet;
  exact.run();
  // The last candidate equals Cmax, so the search reaches the end of its interval just as the
  // limit is met, and no warning may appear.
  EXPECT_EQ(exact.training.candidates.size(), 1000u);
  EXPECT_EQ(quiet.text().find("WARNING"), std::string::npos);
}

}  // namespace

}  // namespace marlin
