// The multi-class machine: class order, the vote, pair machines against
// binary trainings of the same two classes, the saved machine.

#include "trainer/svm_multiclass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_radial.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_pattern.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;
using marlin_testing::dense_row;
using marlin_testing::make_set;

// The single coordinate is the row's index; what matters to the callers is the labels and their
// order, not the points.
std::unique_ptr<example_set> labelled(const std::vector<double>& labels) {
  std::vector<dense_row> rows;
  for (std::size_t i = 0; i < labels.size(); ++i) rows.push_back({{double(i)}, labels[i]});
  return make_set(rows);
}

// Order is that of first sight, not of value: 7, 3, 7, 11, 3 gives 7, 3, 11. -0.0 and 0 compare
// equal and so make one class.
TEST(ClassOrder, FirstAppearanceWithLabelsComparedExactly) {
  struct order_case {
    const char* name;
    std::vector<double> targets;
    std::vector<double> expected;
  };
  const std::vector<order_case> cases = {
      {"contiguous", {0, 1, 2, 1, 0}, {0, 1, 2}},
      {"non_contiguous_first_seen_first", {7, 3, 7, 11, 3}, {7, 3, 11}},
      {"negative_and_fractional", {-2, 0.5, -2, 0.25, 0.5}, {-2, 0.5, 0.25}},
      // Close but different labels stay apart; -0 is the label 0.
      {"exact_comparison", {0.1, 0.1000001, -0.0, 0}, {0.1, 0.1000001, 0}},
      {"one_class", {4, 4, 4}, {4}},
  };
  for (const order_case& c : cases) {
    EXPECT_EQ(class_order(*labelled(c.targets)), c.expected) << c.name;
  }
  // class_of turns a label into its position in the list and gives -1 for a label that is not
  // listed.
  EXPECT_EQ(class_of({7, 3, 11}, 11), 2);
  EXPECT_EQ(class_of({7, 3, 11}, 5), -1);
}

TEST(VoteWinner, MostVotesAndTiesToTheEarlierClass) {
  struct vote_case {
    std::vector<int> votes;
    int winner;
  };
  // In {0, 2, 2, 1} classes 1 and 2 tie and the lower index wins. With no votes at all, {0, 0},
  // the result is class 0, not an error value.
  const std::vector<vote_case> cases = {
      {{2, 1, 0}, 0},    {{0, 1, 2}, 2}, {{1, 1, 1}, 0}, {{0, 2, 2, 1}, 1},
      {{1, 0, 2, 2}, 2}, {{0, 0}, 0},    {{0, 1}, 1},
  };
  for (const vote_case& c : cases) {
    std::string shown;
    for (const int v : c.votes) shown += std::to_string(v) + " ";
    EXPECT_EQ(vote_winner(c.votes), c.winner) << shown;
  }
}

// Three clusters of three points in the plane, labels -2, 0.5 and 7.
std::vector<dense_row> clusters() {
  std::vector<dense_row> rows;
  const double centres[3][2] = {{0, 0}, {4, 0}, {0, 4}};
  const double labels[3] = {-2, 0.5, 7};
  const double offsets[3][2] = {{0, 0}, {0.5, 0.3}, {-0.3, 0.6}};
  // The outer loop runs over the offsets, so the rows cycle through the classes: -2, 0.5, 7, -2
  // and so on. The first three rows thus fix the class order behind the indices 0, 1 and 2 used in
  // the tests.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      rows.push_back({{centres[c][0] + offsets[r][0], centres[c][1] + offsets[r][1]}, labels[c]});
  return rows;
}

// The same parameters serve the multi-class machine and the lone binary machines it is compared
// with, so a difference in results cannot come from the settings.
parameter_set pattern_parameters() {
  parameter_set p;
  p.is_pattern = 1;
  p.is_multiclass = 1;
  p.scale_y = 0;
  p.C = 5;
  p.verbosity = 0;
  return p;
}

// Each call makes a fresh svm_pattern and passes ownership to the caller, so no state is carried
// from one pair's machine to another through the factory.
svm_multiclass::machine_factory pattern_machines() {
  return [] { return std::make_unique<svm_pattern>(); };
}

TEST(SvmMulticlass, EachPairIsTheBinaryMachineOfItsTwoClasses) {
  const parameter_set p = pattern_parameters();
  auto training = make_set(clusters());
  kernel_radial k;
  k.gamma = 0.5;
  bound_kernel bound(k);
  svm_multiclass machine(bound, p, class_order(*training), pattern_machines());
  console_capture quiet;
  machine.train(*training, 0);
  // Three classes make 3 * 2 / 2 = 3 pairs, reported in the order 0-1, 0-2, 1-2.
  ASSERT_EQ(machine.reports().size(), 3u);

  // The same pairs trained alone, class i as +1, with a kernel of their own.
  const std::vector<double> labels = {-2, 0.5, 7};
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int q = 0; q < 3; ++q) {
    std::vector<dense_row> rows;
    // Rows stay in training-set order while their labels become +1 and -1. Keep that order: the
    // iteration counts compared below can change when the same examples come in another sequence.
    for (const dense_row& r : clusters()) {
      if (r.y == labels[pairs[q][0]]) rows.push_back({r.x, 1});
      if (r.y == labels[pairs[q][1]]) rows.push_back({r.x, -1});
    }
    auto alone = make_set(rows);
    kernel_radial own;
    own.gamma = 0.5;
    bound_kernel bound_own(own);
    bound_own.init(p.kernel_cache, alone.get());
    svm_pattern binary;
    binary.init(&bound_own, p);
    binary.set_verbosity(0);
    const svm_result r = binary.train(alone.get());
    const pair_report& got = machine.reports()[q];
    // In a report, first and second are class indices; in a saved_pair they are labels.
    EXPECT_EQ(got.first, pairs[q][0]);
    EXPECT_EQ(got.second, pairs[q][1]);
    EXPECT_EQ(got.svs, r.number_svs) << q;
    EXPECT_EQ(got.bsv, r.number_bsv) << q;
    EXPECT_EQ(got.iterations, binary.outcome_of_run().iterations) << q;
    EXPECT_DOUBLE_EQ(got.target, binary.outcome_of_run().target) << q;
  }
}

TEST(SvmMulticlass, PredictsTheClusterOfAPointAndTestsCountErrors) {
  const parameter_set p = pattern_parameters();
  auto training = make_set(clusters());
  kernel_radial k;
  k.gamma = 0.5;
  bound_kernel bound(k);
  svm_multiclass machine(bound, p, class_order(*training), pattern_machines());
  console_capture quiet;
  const svm_result trained = machine.train(*training, 0);
  EXPECT_EQ(trained.accuracy, 1);
  EXPECT_EQ(trained.loss, 0);

  // Points near each centre; the last one's target is wrong on purpose
  // and one carries a label of no class.
  auto probe = make_set(
      {{{0.2, 0.1}, -2}, {{4.2, -0.1}, 0.5}, {{0.1, 4.3}, 7}, {{3.9, 0.2}, 7}, {{0.1, 0.1}, 9}});
  // classify answers with class indices and takes no notice of the targets: the point labelled 9
  // lies near (0, 0) and gives 0.
  const std::vector<int> predicted = machine.classify(*probe);
  EXPECT_EQ(predicted, (std::vector<int>{0, 1, 2, 1, 0}));
  confusion_table table;
  const svm_result r = machine.test(*probe, &table);
  // Two of five wrong: the mislabelled point and the one of no class.
  EXPECT_DOUBLE_EQ(r.accuracy, 0.6);
  EXPECT_DOUBLE_EQ(r.loss, 0.4);
  EXPECT_EQ(table.others, 1);
  // The table is flat, with the cell at target * 3 + predicted. The point labelled 7 but lying
  // near (4, 0) falls in 2 * 3 + 1 = 7. The label 9 has no row and goes to others, so the cells
  // add up to 4, not 5.
  EXPECT_EQ(table.counts, (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 1, 1}));

  // After predict the targets read as class labels, not as the indices that classify returns.
  machine.predict(*probe);
  EXPECT_EQ(probe->get_y(0), -2);
  EXPECT_EQ(probe->get_y(1), 0.5);
  EXPECT_EQ(probe->get_y(2), 7);
}

// Through the face the runner sees: the test's report is its accuracy and
// the confusion table of that very test; an empty set reports its size.
TEST(SvmMulticlass, AsATrainedMachineReportsTheTestWithItsConfusionTable) {
  const parameter_set p = pattern_parameters();
  auto training = make_set(clusters());
  kernel_radial radial;
  radial.gamma = 0.5;
  bound_kernel k(radial);
  svm_multiclass multiclass(k, p, class_order(*training), pattern_machines());
  // One object under two types: machine goes through the base interface, while multiclass still
  // reaches the test overload that fills a table.
  trained_machine& machine = multiclass;
  console_capture console;
  machine.set_verbosity(0);
  machine.bind(*training);
  machine.train(*training);
  EXPECT_EQ(machine.statistics().accuracy, 1);
  EXPECT_TRUE(machine.classifies());
  auto probe = make_set(
      {{{0.2, 0.1}, -2}, {{4.2, -0.1}, 0.5}, {{0.1, 4.3}, 7}, {{3.9, 0.2}, 7}, {{0.1, 0.1}, 9}});
  // Training may print lines of its own; their number is noted so that they can be cut off and
  // just the test's report is compared.
  const std::size_t before = console.lines().size();
  const svm_result r = machine.test(*probe);
  machine.print_test(*probe, r);
  std::vector<std::string> report = console.lines();
  report.erase(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(before));
  confusion_table table;
  multiclass.test(*probe, &table);
  std::vector<std::string> expected;
  {
    console_capture inner;
    // The expected table text comes from print_confusion itself, so this test fixes the table's
    // numbers and the lines before it, not its layout.
    svm_multiclass::print_confusion(table, multiclass.classes());
    expected = inner.lines();
  }
  expected.insert(expected.begin(), {"Test examples : 5", "Accuracy  : 0.6"});
  EXPECT_EQ(report, expected);

  auto empty = make_set({});
  // Without rows there is nothing to take a dimension from, so it is set to match the training
  // points. The report then has the size line alone, as an accuracy would be 0 / 0.
  empty->set_dim(2);
  console_capture alone;
  machine.print_test(*empty, machine.test(*empty));
  EXPECT_EQ(alone.lines(), std::vector<std::string>{"Test examples : 0"});
}

TEST(SvmMulticlass, AOneExampleClassTrainsAndAMissingClassVotesForTheOther) {
  parameter_set p = pattern_parameters();
  std::vector<dense_row> rows = clusters();
  rows.resize(7);  // the last class keeps one example
  auto training = make_set(rows);
  kernel_radial k;
  k.gamma = 0.5;
  // A fourth class that the set does not hold: its pairs are not trained.
  bound_kernel bound(k);
  // The labels are listed by hand because class_order could not return 100, which no example
  // carries. Four classes make 4 * 3 / 2 = 6 pairs in the order 0-1, 0-2, 0-3, 1-2, 1-3, 2-3,
  // which is why reports 3 and 5 are the ones looked up below.
  svm_multiclass machine(bound, p, {-2, 0.5, 7, 100}, pattern_machines());
  console_capture quiet;
  const svm_result r = machine.train(*training, 0);
  ASSERT_EQ(machine.reports().size(), 6u);
  EXPECT_GT(machine.reports()[3].svs, 0);         // 0.5 vs 7: 3 examples and 1
  EXPECT_EQ(machine.reports()[5].iterations, 0);  // 7 vs 100: not trained
  // Holds although the pairs with 100 were not trained: the absent class must not win the vote
  // over one that has examples.
  EXPECT_EQ(r.accuracy, 1);
  // An untrained pair saves no multipliers, not those of the pair before.
  const saved_classes& saved = training->classes();
  ASSERT_EQ(saved.pairs.size(), 6u);
  for (const saved_pair& pair : saved.pairs) {
    // 100 is last in the class order, so it can only be the second of a pair.
    if (pair.second != 100) continue;
    for (const double a : pair.alphas) EXPECT_EQ(a, 0) << pair.first << " vs 100";
  }
}

TEST(SvmMulticlass, TheSavedMachineReadBackPredictsTheSame) {
  parameter_set p = pattern_parameters();
  auto training = make_set(clusters());
  kernel_radial k;
  k.gamma = 0.5;
  bound_kernel bound(k);
  svm_multiclass machine(bound, p, class_order(*training), pattern_machines());
  console_capture quiet;
  machine.train(*training, 0);
  auto grid = make_set({});
  grid->set_dim(2);
  // The 81 points run from -1.4 to 4.2 in both coordinates, over the three clusters and the space
  // between them, where a small change in a multiplier or bias would flip a vote first.
  for (int a = -2; a <= 6; ++a)
    for (int b = -2; b <= 6; ++b) {
      const double v[4] = {a * 0.7, b * 0.7, 0, 0};
      grid->add_example(v);
    }
  const std::vector<int> direct = machine.classify(*grid);

  std::stringstream file;
  file.precision(16);
  file << *training;
  EXPECT_NE(file.str().find("classes -2 0.5 7\n"), std::string::npos);
  example_set back;
  file >> back;
  ASSERT_EQ(back.classes().labels, (std::vector<double>{-2, 0.5, 7}));
  ASSERT_EQ(back.classes().pairs.size(), 3u);
  // The file keeps 15 significant digits.
  for (std::size_t q = 0; q < 3; ++q) {
    const saved_pair& was = training->classes().pairs[q];
    const saved_pair& read = back.classes().pairs[q];
    EXPECT_EQ(read.first, was.first);
    EXPECT_EQ(read.second, was.second);
    EXPECT_NEAR(read.b, was.b, 1e-14);
    // A pair holds multipliers for its own two classes, 3 + 3 examples, not for all nine.
    ASSERT_EQ(read.alphas.size(), 6u);
    ASSERT_EQ(read.alphas.size(), was.alphas.size());
    for (std::size_t m = 0; m < was.alphas.size(); ++m)
      EXPECT_NEAR(read.alphas[m], was.alphas[m], 1e-14 * (1 + std::fabs(was.alphas[m])));
  }

  // With no iterations allowed the restored machine cannot learn the answer again, so equal
  // predictions have to come from the multipliers and biases read back.
  p.max_iterations = 0;
  kernel_radial again;
  again.gamma = 0.5;
  bound_kernel bound_again(again);
  svm_multiclass restored(bound_again, p, back.classes().labels, pattern_machines());
  restored.train(back, 0);
  for (const pair_report& r : restored.reports()) EXPECT_EQ(r.iterations, 0);
  EXPECT_EQ(restored.classify(*grid), direct);
}

// Scaling the set's multipliers by 2 has to scale the saved pairs too, and clearing them empties
// the pairs, so that none keeps values the set has dropped. The labels outlive the clearing.
TEST(SavedClasses, FollowTheMultipliersOfTheirSet) {
  auto set = labelled({1, 2, 1});
  set->classes().labels = {1, 2};
  set->classes().pairs.push_back({1, 2, 0.5, {1, -2, 3}});
  set->scale_alphas(2);
  EXPECT_EQ(set->classes().pairs[0].alphas, (std::vector<double>{2, -4, 6}));
  set->clear_alphas();
  EXPECT_TRUE(set->classes().pairs[0].alphas.empty());
  EXPECT_EQ(set->classes().labels, (std::vector<double>{1, 2}));
}

// The first text lacks the pair's b, the second has a word in its place and the third has a label
// that is not a number. The dimension line in front is well formed, so the error has to come from
// the line after it.
TEST(SavedClasses, PairLinesThatCannotBeReadAreErrors) {
  for (const char* text : {"pair 1 2\n", "pair 1 2 b\n", "classes 1 x\n"}) {
    example_set set;
    std::istringstream in(std::string("dimension 1\n") + text);
    EXPECT_THROW(in >> set, general_exception) << text;
  }
}

}  // namespace

namespace {

// A radial kernel that computes every value through calc and counts them.
struct counting_radial : cloneable_kernel<counting_radial> {
  double gamma = 1;
  // Mutable because calc is const. The object handed to a bound_kernel is copied, so its own
  // counter does not show the work done; computed_by reads the copy's.
  mutable long long computed = 0;
  double calc(const svm_example& x, const svm_example& y) const override {
    ++computed;
    return std::exp(-gamma * distance2(x, y));
  }
  // The distance is the same both ways round, so a value for (i, j) can serve for (j, i). The
  // limit of n * (n + 1) / 2 in the test below rests on this.
  bool has_symmetric_values() const override { return true; }
  // The key carries gamma, the one parameter these values depend on; kernels with different gammas
  // must not share values.
  std::optional<value_key> kept_values_key() const override { return value_key{{gamma, 0}}; }
  // This method and the two after it go through calc for each value, so the counter counts values,
  // not calls.
  void compute_row(const bound_examples& on, int i, int n, double* row) const override {
    for (int j = 0; j < n; ++j) row[j] = calc(on.set()->get_example(i), on.set()->get_example(j));
  }
  void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                 double* out, dense_rows&) const override {
    // A result lands at the example's own number js[m], not at m; entries of out for unlisted
    // examples stay untouched.
    for (int m = 0; m < count; ++m) out[js[m]] = calc(x, set.get_example(js[m]));
  }
  void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js, int count,
                 const int* first, double* const* outs, dense_rows&) const override {
    // first[r] lets a row start part way into js: with count 4 and first[r] = 2 it fills two
    // values and leaves the rest of that row as it was.
    for (int r = 0; r < nx; ++r)
      for (int m = first[r]; m < count; ++m) outs[r][js[m]] = calc(xs[r], set.get_example(js[m]));
  }
};

// The values the bound kernel's own copy of a counting_radial computed.
long long computed_by(const bound_kernel& k) {
  // A cast to a reference throws std::bad_cast when the formula is of another type, so a wrong
  // kernel cannot pass as a count.
  return dynamic_cast<const counting_radial&>(k.formula()).computed;
}

TEST(SvmMulticlass, PairsShareTheValuesOfTwoTrainingExamples) {
  const parameter_set p = pattern_parameters();
  auto training = make_set(clusters());
  const int n = training->size();
  counting_radial shared;
  shared.gamma = 0.5;
  bound_kernel bound(shared);
  svm_multiclass machine(bound, p, class_order(*training), pattern_machines());
  console_capture quiet;
  machine.train(*training, 0);

  // The same three pairs, each with a kernel of its own.
  long long alone = 0;
  const std::vector<double> labels = {-2, 0.5, 7};
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b) {
      std::vector<dense_row> rows;
      for (const dense_row& r : clusters())
        if (r.y == labels[a] || r.y == labels[b])
          rows.push_back({r.x, r.y == labels[a] ? 1.0 : -1.0});
      auto set = make_set(rows);
      counting_radial own;
      own.gamma = 0.5;
      bound_kernel bound_own(own);
      bound_own.init(p.kernel_cache, set.get());
      svm_pattern binary;
      binary.init(&bound_own, p);
      binary.set_verbosity(0);
      binary.train(set.get());
      alone += computed_by(bound_own);
    }
  // Within the budget every value of two training examples is computed
  // once at most, the statistics and the votes on the training set
  // included; the pairs alone compute some of them again.
  EXPECT_LE(computed_by(bound), n * (n + 1) / 2);
  // Nine examples have 9 * 10 / 2 = 45 distinct values. Three separate pairs of six have 21 each,
  // 63 together, because the 6 values inside each class belong to two pairs.
  EXPECT_LT(computed_by(bound), alone);
}

}  // namespace

}  // namespace marlin
