// The pieces of a study: permuted targets, the test's p-value, the shard
// file, the cut into shards and the progress line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/random.h"
#include "driver/permutation_test.h"
#include "driver/progress_line.h"
#include "driver/study_record.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {
namespace {

// One example before it is given to a set; the attribute is added by `fill`.
struct labelled {
  double group;
  double y;
};

// Builds the set through the text reader, with group, target and one attribute on each line. The
// attribute is the row number counted from 1, so no row has a zero that the reader would drop.
void fill(example_set& set, const std::vector<labelled>& rows) {
  std::ostringstream text;
  text << "format gyx\n";
  for (std::size_t k = 0; k < rows.size(); ++k)
    text << rows[k].group << " " << rows[k].y << " " << k + 1 << "\n";
  std::istringstream in(text.str());
  in >> set;
}

std::vector<double> targets(const example_set& set) {
  std::vector<double> y;
  for (int i = 0; i < set.size(); ++i) y.push_back(set.get_y(i));
  return y;
}

// The targets of each group, sorted.
std::map<double, std::vector<double>> targets_by_group(const example_set& set) {
  // Sorting removes the order inside a group, so comparing two of these maps asks only whether
  // each group holds the same targets equally often. It also puts the extremes at the ends: if
  // front and back agree, the whole group has one class.
  std::map<double, std::vector<double>> by;
  for (int i = 0; i < set.size(); ++i) by[set.get_group(i)].push_back(set.get_y(i));
  for (auto& [g, ys] : by) std::sort(ys.begin(), ys.end());
  return by;
}

// `by_groups` becomes the `cv_groups` parameter, while `one_class_each` only selects which
// expectation the test applies and must agree with the rows.
struct permutation_case {
  const char* name;
  bool by_groups;
  bool one_class_each;
  std::vector<labelled> rows;
};

// Subjects of one class each (patients, controls); subjects of both.
const std::vector<labelled> one_class_groups = {
    {1, 1}, {1, 1}, {1, 1}, {2, -1}, {2, -1}, {3, 1}, {3, 1}, {4, -1}, {4, -1}, {4, -1},
    {5, -1}, {5, -1}, {6, 1}};
// Each group holds both classes, for example two of each in group 1 and two against one in group
// 2.
const std::vector<labelled> mixed_groups = {
    {1, 1}, {1, -1}, {1, 1}, {1, -1}, {2, 1}, {2, 1}, {2, -1}, {3, -1}, {3, 1}, {3, -1},
    {3, 1}, {3, 1}};

const permutation_case permutation_cases[] = {
    {"scans", false, false, mixed_groups},
    {"groups_of_one_class", true, true, one_class_groups},
    {"groups_of_both_classes", true, false, mixed_groups},
};

class permuted_targets : public ::testing::TestWithParam<permutation_case> {};

// Drawn with exactly the announced number of draws: the scans' targets
// permuted, or the groups' classes among groups, or each group's targets
// among its scans; over a few permutations they do move.
TEST_P(permuted_targets, KeepTheirClassesAndGroups) {
  const permutation_case& c = GetParam();
  parameter_set p;
  p.cv_groups = c.by_groups ? 1 : 0;
  bool moved = false;
  // The set is filled afresh for each start value, so every permutation begins from the original
  // order. A single permutation may leave all targets in place, so `moved` has to become true only
  // once in the five rounds.
  for (std::uint32_t start = 1; start < 6; ++start) {
    example_set set;
    fill(set, c.rows);
    const std::vector<double> before = targets(set);
    const std::map<double, std::vector<double>> groups_before = targets_by_group(set);
    // The sequence must exist before the permutation, because its counter is compared with the
    // announced number of draws afterwards.
    const marlin_random::own_sequence draws(start);
    permute_targets(set, p);
    EXPECT_EQ(draws.draws(), permutation_draws(set, p));
    moved = moved || targets(set) != before;
    // Groups differ in size, so moving classes among groups can change how many examples are
    // positive: if groups 1 and 2 swap, six positives become five. Therefore one class per group
    // is compared here, not the list of all targets.
    if (c.one_class_each) {
      // One class a group still, the groups' classes a permutation of theirs.
      std::vector<double> classes_before, classes_after;
      for (const auto& [g, ys] : groups_before) classes_before.push_back(ys.front());
      for (const auto& [g, ys] : targets_by_group(set)) {
        EXPECT_EQ(ys.front(), ys.back()) << g;
        classes_after.push_back(ys.front());
      }
      std::sort(classes_before.begin(), classes_before.end());
      std::sort(classes_after.begin(), classes_after.end());
      EXPECT_EQ(classes_after, classes_before);
    } else if (c.by_groups) {
      // Targets may move inside their group only, so the sorted lists must be equal group by
      // group.
      EXPECT_EQ(targets_by_group(set), groups_before);
    } else {
      // Without groups a target may go to any example, and only the overall collection of targets
      // is kept.
      std::vector<double> after = targets(set), sorted_before = before;
      std::sort(sorted_before.begin(), sorted_before.end());
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, sorted_before);
    }
  }
  EXPECT_TRUE(moved);
}

INSTANTIATE_TEST_SUITE_P(study, permuted_targets, ::testing::ValuesIn(permutation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// K counts the permutations that reach S or more, and p is (K + 1) / (P + 1). For S = 0.6 against
// 0.5, 0.6 and 0.7, the tie and the larger one give K = 2 and p = 3/4. With four ties p is 5/5.
TEST(permutation_test, CountsTiesAsAtLeastAsGood) {
  const struct {
    double S;
    std::vector<double> permuted;
    int K;
    double p;
  } cases[] = {
      {0.9, {0.5, 0.6, 0.7}, 0, 0.25},
      {0.6, {0.5, 0.6, 0.7}, 2, 0.75},
      {0.5, {0.5, 0.5, 0.5, 0.5}, 4, 1.0},
      // A permutation whose measure is not a number is never as good.
      {0.5, {std::numeric_limits<double>::quiet_NaN(), 0.4}, 0, 1.0 / 3},
  };
  for (const auto& c : cases) {
    const permutation_outcome o = test_permutations(c.S, c.permuted);
    EXPECT_EQ(o.K, c.K) << c.S;
    // A permutation whose measure is not a number still counts in P, which is why the last case
    // expects 1/3 and not 1/2.
    EXPECT_EQ(o.P, static_cast<int>(c.permuted.size()));
    EXPECT_DOUBLE_EQ(o.p, c.p) << c.S;
  }
}

// The values are ones that careless text output would change: a third, 0.1 + 0.2, a negative zero,
// a tiny number and one that is not a number. Unit 16 has two folds and unit 17 none, so both
// shapes are written.
study_shard sample_shard() {
  study_shard s;
  s.header = {0xfedcba9876543210ull, 123456789u, 2, 5, 41, 4, 40, 3, 'u'};
  outer_fold_result f;
  f.C = 0.1;
  f.has_gamma = true;
  f.gamma = 1.0 / 3;
  f.accuracy = 0.7;
  f.measure = std::numeric_limits<double>::quiet_NaN();
  f.size = 3;
  f.correct = 2;
  f.scores.decisions = {-0.0, 1e-300, -2.5};
  f.scores.targets = {1, -1, 1};
  s.units.push_back({16, 0.1 + 0.2, {f, f}});
  s.units.push_back({17, 0.25, {}});
  return s;
}

// Plain equality takes -0.0 for 0.0 and never matches two NaNs, so the sign is compared first and
// NaNs are accepted as a pair. The payload of a NaN is not compared.
bool same_bits(double a, double b) {
  return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

TEST(study_shard, ReadsBackEveryBit) {
  const study_shard s = sample_shard();
  std::stringstream file;
  file << s;
  study_shard back;
  ASSERT_TRUE(file >> back);
  EXPECT_TRUE(back.header.same_run(s.header));
  EXPECT_EQ(back.header.shard, 2);
  ASSERT_EQ(back.units.size(), 2u);
  EXPECT_EQ(back.units[0].unit, 16);
  EXPECT_TRUE(same_bits(back.units[0].measure, 0.1 + 0.2));
  ASSERT_EQ(back.units[0].folds.size(), 2u);
  // The second fold is inspected because it is read correctly only if the reader consumed exactly
  // the first one.
  const outer_fold_result& f = back.units[0].folds[1];
  EXPECT_TRUE(same_bits(f.gamma, 1.0 / 3));
  EXPECT_TRUE(f.has_gamma);
  EXPECT_TRUE(same_bits(f.measure, std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(f.correct, 2);
  ASSERT_EQ(f.scores.decisions.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(same_bits(f.scores.decisions[k], s.units[0].folds[1].scores.decisions[k])) << k;
    EXPECT_EQ(f.scores.targets[k], s.units[0].folds[1].scores.targets[k]);
  }
  EXPECT_TRUE(back.units[1].folds.empty());
}

TEST(study_shard, RefusesWhatIsNotAWholeShard) {
  std::stringstream whole;
  whole << sample_shard();
  const std::string text = whole.str();
  // One cut loses the last four characters, the other stops a few characters into the first fold.
  // The third text keeps its length but has a letter where the number after "unit 17 " begins;
  // that search string is eight characters long.
  const std::string cut_at_end = text.substr(0, text.size() - 4);
  const std::string cut_in_fold = text.substr(0, text.find("fold") + 12);
  std::string bad_number = text;
  bad_number.replace(bad_number.find("unit 17 ") + 8, 1, "x");
  for (const std::string& bad : {std::string("@parameters\nC 1\n"), cut_at_end, cut_in_fold,
                                 bad_number}) {
    std::istringstream in(bad);
    study_shard s;
    EXPECT_FALSE(in >> s) << bad;
  }
}

TEST(study_shard, ADifferentInputSeedOrCountIsAnotherRun) {
  const study_header h = sample_shard().header;
  study_header other = h;
  // The shard's own number may differ within a run; otherwise the shards of one study could not be
  // matched.
  other.shard = 0;
  EXPECT_TRUE(other.same_run(h));
  // The unary plus turns each lambda into a plain function pointer. Without it the four closures
  // have different types and the list would not compile.
  for (auto change : {+[](study_header& x) { ++x.input; }, +[](study_header& x) { ++x.seed; },
                      +[](study_header& x) { ++x.shards; }, +[](study_header& x) { ++x.units; }}) {
    study_header changed = h;
    change(changed);
    EXPECT_FALSE(changed.same_run(h));
  }
}

// Every unit in exactly one shard, shards in order, none empty while
// there are units enough.
TEST(study_shard, ShardsCoverEveryUnitOnce) {
  // The pairs give units first, but `shard_begin` takes the shards before the units. Every pair
  // has at least as many units as shards, which the check for non-empty shards needs.
  for (const auto& [units, shards] :
       std::vector<std::pair<int, int>>{{10, 3}, {4, 4}, {1001, 100}, {7, 1}, {5, 4}}) {
    int expected = 0;
    for (int s = 0; s < shards; ++s) {
      EXPECT_EQ(shard_begin(s, shards, units), expected);
      // A shard ends where the next one begins, so `shard_begin` is also asked for the index one
      // past the last shard, where it must return the number of units.
      const int end = shard_begin(s + 1, shards, units);
      EXPECT_GT(end, expected) << units << " " << shards << " " << s;
      expected = end;
    }
    EXPECT_EQ(expected, units);
  }
}

// The time left is the elapsed time times the units left over the units done: 12.2 s for 3 of 10
// gives 12.2 * 7 / 3, about 28 s, and 3725 s for 1 of 3 gives 7450 s, or 2:04:10. It is left out
// when nothing is done, as there is no rate yet, and when nothing remains.
TEST(progress_line, SaysDoneElapsedAndLeft) {
  const struct {
    int done, units;
    double elapsed;
    const char* text;
  } cases[] = {
      {0, 10, 0.4, "study: 0/10 units, 0:00 elapsed"},
      {3, 10, 12.2, "study: 3/10 units, 0:12 elapsed, 0:28 left"},
      {1, 3, 3725, "study: 1/3 units, 1:02:05 elapsed, 2:04:10 left"},
      {10, 10, 61, "study: 10/10 units, 1:01 elapsed"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_line::text(c.done, c.units, c.elapsed), c.text);
}

}  // namespace
}  // namespace marlin
