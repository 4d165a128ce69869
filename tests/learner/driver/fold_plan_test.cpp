// Folds of whole groups: which examples each fold holds, in which order.

#include "driver/fold_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/random.h"
#include "driver/cross_validation.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {
namespace {

// Example k has attribute value k + 1 (its input position) and the group given.
void fill_grouped(example_set& set, const std::vector<double>& groups) {
  std::ostringstream text;
  text << "format gyx\n";
  for (std::size_t k = 0; k < groups.size(); ++k)
    text << groups[k] << " " << (k % 2 ? -1 : 1) << " " << k + 1 << "\n";
  std::istringstream in(text.str());
  in >> set;
}

// Input positions of the examples in their present order.
std::vector<int> positions(const example_set& set) {
  std::vector<int> p;
  for (int i = 0; i < set.size(); ++i)
    p.push_back(static_cast<int>(set.get_example(i).att[0].value));
  return p;
}

parameter_set grouped(int folds, bool in_order) {
  parameter_set p;
  p.cross_validation = folds;
  p.cv_groups = 1;
  p.cv_inorder = in_order ? 1 : 0;
  return p;
}

struct plan_case {
  const char* name;
  std::vector<double> groups;
  int folds;  // effective
  bool in_order;
  std::vector<int> order;  // input positions after planning
  std::vector<int> starts;
};

// Groups interleaved in the input: 5 at positions 1, 3; 2 at 2, 5; 9 at 4, 6.
const plan_case cases[] = {
    // One group a fold, in order of first appearance: 5, 2, 9.
    {"leave_one_group_out", {5, 2, 5, 9, 2, 9}, 3, false, {1, 3, 2, 5, 4, 6}, {0, 2, 4, 6}},
    // In order, two folds of four groups: {5, 2} and {9, 7}.
    {"in_order_pairs", {5, 2, 5, 9, 7, 2}, 2, true, {1, 3, 2, 6, 4, 5}, {0, 4, 6}},
    // Group sizes 3, 1, 2 dealt as groups: folds hold 3 and then 3 examples.
    {"uneven_groups", {1, 1, 1, 2, 3, 3}, 2, true, {1, 2, 3, 4, 5, 6}, {0, 3, 6}},
};

TEST(fold_plan, GroupsStayWholeAndInOrder) {
  for (const plan_case& c : cases) {
    example_set set;
    fill_grouped(set, c.groups);
    const parameter_set p = grouped(c.folds, c.in_order);
    const fold_plan plan = plan_folds(set, p, c.folds);
    EXPECT_EQ(plan.folds, c.folds) << c.name;
    EXPECT_EQ(positions(set), c.order) << c.name;
    EXPECT_EQ(plan.starts, c.starts) << c.name;
  }
}

// The draws of the program's generator, computed here from its formula.
int draw(std::uint32_t& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 32767u);
}

// Four groups of two, two folds, shuffled: the groups are exchanged as
// permute exchanges examples (slot i with slot r * (i + 1) / 32768).
TEST(fold_plan, ShuffledGroupsFollowTheProgramsSequence) {
  example_set set;
  fill_grouped(set, {1, 1, 2, 2, 3, 3, 4, 4});
  marlin_random::reset();
  const fold_plan plan = plan_folds(set, grouped(2, false), 2);
  std::vector<int> order = {0, 1, 2, 3};
  std::uint32_t state = 1;
  for (int i = 0; i + 1 < 4; ++i) {
    const long long r = draw(state);
    std::swap(order[i], order[static_cast<int>(r * (i + 1) / 32768)]);
  }
  std::vector<int> expected;
  for (const int g : order) {
    expected.push_back(2 * g + 1);
    expected.push_back(2 * g + 2);
  }
  EXPECT_EQ(positions(set), expected);
  EXPECT_EQ(plan.starts, (std::vector<int>{0, 4, 8}));
  EXPECT_EQ(marlin_random::state(), state);
}

// Without groups the plan is the blocks of old: floor(f * n / folds).
TEST(fold_plan, ExamplesAreDealtInBlocks) {
  example_set set;
  fill_grouped(set, {1, 1, 1, 1, 1, 1, 1});
  parameter_set p;
  p.cv_inorder = 1;
  const fold_plan plan = plan_folds(set, p, 3);
  EXPECT_EQ(plan.starts, (std::vector<int>{0, 2, 4, 7}));
  EXPECT_EQ(positions(set), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(fold_plan, FoldsCountGroupsAndMissingLabelsAreRefused) {
  example_set set;
  fill_grouped(set, {3, 3, 4, 4, 5});
  parameter_set p = grouped(10, false);
  EXPECT_EQ(fold_units(p, set), 3);
  EXPECT_EQ(cross_validation_problem(p, set), "");
  p.cross_validation = 1;
  EXPECT_NE(cross_validation_problem(p, set), "");
  example_set plain;
  std::istringstream in("1 1\n-1 2\n1 3\n");
  in >> plain;
  const parameter_set q = grouped(2, false);
  EXPECT_EQ(group_problem(q, plain),
            "*** ERROR: cv_groups needs a group label for every training example (example 1 "
            "has none), exiting.");
  const group_count counted = count_groups(set);
  EXPECT_EQ(counted.labels, (std::vector<double>{3, 4, 5}));
  EXPECT_EQ(counted.sizes, (std::vector<int>{2, 2, 1}));
}

}  // namespace
}  // namespace marlin
