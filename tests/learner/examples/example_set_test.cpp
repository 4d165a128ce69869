/*
 * Exercises example_set as a container of slots: examples go in through add_example, put_example
 * and their sparse forms, and come back through get_example, get_y and get_alpha. The helpers vec
 * and add build the dense argument, and dense_row turns a slot back into a full row for
 * comparison. A dense vector carries no length, so the set's dimension has to be right before it
 * is added. The permute tests draw from the program-wide marlin_random state, so those that check
 * an exact order reset it first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/exceptions.h"
#include "common/random.h"
#include "example_test_util.h"
#include "examples/example_set.h"
#include "learner/support/expect_throw_message.h"

namespace marlin {

namespace {

using example_test::dense_row;
using example_test::indices;

// Dense vector for put_example: attributes, then y, then alpha.
std::vector<double> vec(std::vector<double> x, double y, double alpha = 0) {
  // For dimension 2, vec({0, 7}, -1) gives 0, 7, -1, 0: y sits at position dim and alpha at dim +
  // 1.
  x.push_back(y);
  x.push_back(alpha);
  return x;
}

// x must hold exactly dim values, because a bare pointer is passed on and y and alpha are expected
// right after them. The temporary vector lives until the end of the statement, so the set has to
// take its values during the call.
void add(example_set& set, std::vector<double> x, double y, double alpha = 0) {
  set.add_example(vec(std::move(x), y, alpha).data());
}

TEST(ExampleSet, StartsEmptyWithDefaults) {
  example_set set;
  EXPECT_EQ(set.size(), 0);
  EXPECT_EQ(set.dim(), 0);
  EXPECT_EQ(set.capacity(), 0);
  EXPECT_EQ(set.get_b(), 0);
  EXPECT_EQ(set.has_y(), 0);
  EXPECT_EQ(set.has_alphas(), 0);
  EXPECT_EQ(set.is_pattern(), 1);
  EXPECT_FALSE(set.is_scaled());
  EXPECT_FALSE(set.is_scaled());
  EXPECT_EQ(set.get_filename(), "");
  // The positions matter by their order: y at 1 comes before x at 2, while alpha at 0 means that
  // there is no such column.
  const example_format f = set.get_format();
  EXPECT_EQ(f.sparse, 0);
  EXPECT_EQ(f.where_x, 2);
  EXPECT_EQ(f.where_y, 1);
  EXPECT_EQ(f.where_alpha, 0);
  EXPECT_EQ(f.delimiter, ' ');
}

TEST(ExampleSet, DenseVectorKeepsOnlyNonZeroValuesInPositionOrder) {
  example_set set;
  set.set_dim(4);
  // Attributes 0 and 2 are zero and leave no entry, so four values shrink to two, each keeping its
  // 0-based position.
  add(set, {0, 2.5, 0, -1}, 1, 0.25);
  ASSERT_EQ(set.size(), 1);
  const svm_example e = set.get_example(0);
  ASSERT_EQ(e.length, 2);
  EXPECT_EQ(e.att[0].index, 1);
  EXPECT_EQ(e.att[0].value, 2.5);
  EXPECT_EQ(e.att[1].index, 3);
  EXPECT_EQ(e.att[1].value, -1);
  EXPECT_EQ(e.y, 1);
  EXPECT_EQ(e.alpha, 0.25);
  EXPECT_EQ(set.get_y(0), 1);
  EXPECT_EQ(set.get_alpha(0), 0.25);
}

TEST(ExampleSet, AllZeroVectorIsAnExampleWithoutAttributes) {
  example_set set;
  set.set_dim(3);
  add(set, {0, 0, 0}, -1);
  EXPECT_EQ(set.size(), 1);
  // Length 0 cannot tell this slot from a free one, which also has length 0; the non-null att
  // pointer does.
  EXPECT_EQ(set.get_example(0).length, 0);
  EXPECT_NE(set.get_example(0).att, nullptr);  // occupied slot
}

TEST(ExampleSet, StoringIntoAnOccupiedSlotReplacesTheExample) {
  example_set set;
  set.set_dim(2);
  add(set, {1, 1}, 1);
  add(set, {2, 2}, -1);
  set.put_example(0, vec({0, 7}, -1).data());
  EXPECT_EQ(set.size(), 2);
  EXPECT_EQ(dense_row(set, 0), (std::vector<double>{0, 7}));
  EXPECT_EQ(set.get_y(0), -1);
  EXPECT_EQ(dense_row(set, 1), (std::vector<double>{2, 2}));
}

TEST(ExampleSet, GrowsToTwiceTheCapacityPlusOne) {
  example_set set;
  set.set_dim(1);
  // Capacity c grows to 2c + 1 when no slot is left: 0, 1, 3, 7, 15. The second example takes it
  // from 1 to 3, the third fits, and the fourth forces 7.
  const std::vector<int> expected = {1, 3, 3, 7, 7, 7, 7, 15};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    add(set, {double(k + 1)}, 1);
    EXPECT_EQ(set.capacity(), expected[k]) << "after " << k + 1 << " examples";
    EXPECT_EQ(set.size(), int(k + 1));
  }
  for (int i = 0; i < set.size(); ++i) EXPECT_EQ(dense_row(set, i)[0], i + 1);
}

TEST(ExampleSet, SparseStoreCopiesTheAttributesUnchanged) {
  example_set set;
  set.set_dim(10);
  // An svm_attribute lists its value first and its index second, so {3.5, 9} means 3.5 at position
  // 9.
  const svm_attribute atts[] = {{0.0, 2}, {3.5, 9}};
  set.add_example_sparse(2, atts, 0.5, 2);
  const svm_example e = set.get_example(0);
  ASSERT_EQ(e.length, 2);
  // A different address shows that the set holds its own copy, so the caller's array need not
  // outlive the call.
  EXPECT_NE(e.att, atts);
  EXPECT_EQ(e.att[0].index, 2);
  EXPECT_EQ(e.att[0].value, 0.0);  // not filtered
  EXPECT_EQ(e.att[1].index, 9);
  EXPECT_EQ(e.y, 0.5);
  EXPECT_EQ(e.alpha, 2);
  EXPECT_EQ(set.is_pattern(), 0);
  set.put_example_sparse(0, 1, atts + 1, 1, 0);
  EXPECT_EQ(set.size(), 1);
  EXPECT_EQ(set.get_example(0).length, 1);
}

TEST(ExampleSet, CopiesOfARecordShareItsAttributes) {
  example_set set;
  set.set_dim(1);
  add(set, {3}, 1);
  // Two calls give the same address: a returned record borrows the attributes from the set and
  // does not own them.
  EXPECT_EQ(set.get_example(0).att, set.get_example(0).att);
}

// The flag starts at 1 and stays so while targets are exactly 1 or -1. A target such as 0, 0.5 or
// 2 clears it, and a later class target does not set it again.
TEST(ExampleSet, PatternFlagIsLostForGoodOnANonClassTarget) {
  struct pattern_case {
    std::vector<double> targets;
    int expected;
  };
  const std::vector<pattern_case> cases = {
      {{1, -1, 1.0}, 1},
      {{1, 0.5}, 0},
      {{0}, 0},
      {{-1, 2}, 0},
  };
  for (const auto& c : cases) {
    example_set set;
    set.set_dim(1);
    for (double y : c.targets) add(set, {1}, y);
    EXPECT_EQ(set.is_pattern(), c.expected);
  }
  example_set set;
  set.set_dim(1);
  add(set, {1}, 0.5);
  set.put_example(0, vec({1}, 1).data());  // replacing does not restore it
  EXPECT_EQ(set.is_pattern(), 0);

  example_set by_set_y;
  by_set_y.set_dim(1);
  add(by_set_y, {1}, 1);
  // set_y applies the same test as storing an example: -1 leaves the flag alone, 3 clears it.
  by_set_y.set_y(0, -1);
  EXPECT_EQ(by_set_y.is_pattern(), 1);
  by_set_y.set_y(0, 3);
  EXPECT_EQ(by_set_y.is_pattern(), 0);
  EXPECT_EQ(by_set_y.get_y(0), 3);
}

TEST(ExampleSet, SetDimWithTheSameDimensionDropsScaling) {
  example_set set;
  set.set_dim(1);
  add(set, {1}, 1);
  add(set, {3}, -1);
  set.scale(0);
  ASSERT_TRUE(set.is_scaled());
  set.set_dim(1);
  EXPECT_EQ(set.dim(), 1);
  EXPECT_FALSE(set.is_scaled());
  EXPECT_FALSE(set.is_scaled());
}

TEST(ExampleSet, SetDimRefusesASmallerDimensionAndChangesNothing) {
  example_set set;
  set.set_dim(3);
  add(set, {1, 2, 3}, 1);
  add(set, {2, 2, 5}, -1);
  set.scale(0);
  // The dimension has to be checked before anything is touched: a refused call must leave the
  // scaling in place, whereas a successful one would drop it.
  EXPECT_THROW_MESSAGE(set.set_dim(2), general_exception,
                       "ERROR: Trying to decrease dimension of examples");
  EXPECT_EQ(set.dim(), 3);
  EXPECT_TRUE(set.is_scaled());
}

TEST(ExampleSet, SetDimTakesTheLargestIndexAndRefusesToShrink) {
  example_set set;
  set.set_dim(example_set::max_dim);
  EXPECT_EQ(set.dim(), 2147483647);
  EXPECT_THROW_MESSAGE(set.set_dim(5), general_exception,
                       "ERROR: Trying to decrease dimension of examples");
  EXPECT_EQ(set.dim(), example_set::max_dim);
}

TEST(ExampleSet, ResizeShrinksByFreeingTrailingExamples) {
  example_set set;
  set.set_dim(1);
  for (int k = 1; k <= 5; ++k) add(set, {double(k)}, 1);
  ASSERT_EQ(set.capacity(), 7);
  // Slots 3 and 4 are cut off together with their examples, so size falls from 5 to 3 along with
  // the capacity.
  set.resize(3);
  EXPECT_EQ(set.capacity(), 3);
  EXPECT_EQ(set.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dense_row(set, i)[0], i + 1);
  set.resize(10);
  EXPECT_EQ(set.capacity(), 10);
  EXPECT_EQ(set.size(), 3);
  // A slot below the capacity may be read while empty and yields a null att and length 0.
  EXPECT_EQ(set.get_example(5).att, nullptr);
  EXPECT_EQ(set.get_example(5).length, 0);
  set.resize(0);
  EXPECT_EQ(set.size(), 0);
  EXPECT_EQ(set.capacity(), 0);
}

TEST(ExampleSet, CompressMovesExamplesToTheFrontInOrder) {
  example_set set;
  set.set_dim(1);
  // Six free slots let put_example leave gaps: slots 1, 3 and 4 are filled, and size counts those
  // three rather than the highest slot used.
  set.resize(6);
  set.put_example(1, vec({10}, 1).data());
  set.put_example(3, vec({30}, -1).data());
  set.put_example(4, vec({40}, 1, 0.5).data());
  EXPECT_EQ(set.size(), 3);
  set.compress();
  EXPECT_EQ(set.capacity(), 3);
  EXPECT_EQ(set.size(), 3);
  EXPECT_EQ(dense_row(set, 0)[0], 10);
  EXPECT_EQ(dense_row(set, 1)[0], 30);
  EXPECT_EQ(dense_row(set, 2)[0], 40);
  EXPECT_EQ(set.get_y(1), -1);
  EXPECT_EQ(set.get_alpha(2), 0.5);
}

TEST(ExampleSet, CachesFollowEveryChange) {
  example_set set;
  set.set_dim(1);
  for (int k = 1; k <= 4; ++k) add(set, {double(k)}, k % 2 ? 1 : -1, k * 0.5);
  // Compares the cached arrays with the records after each kind of change. The pointers are
  // fetched anew on each call, because a change may have made the earlier arrays stale.
  auto in_step = [&set](const char* step) {
    const double* ys = set.get_ys();
    const double* alphas = set.get_alphas();
    for (int i = 0; i < set.size(); ++i) {
      EXPECT_EQ(ys[i], set.get_y(i)) << step << " slot " << i;
      EXPECT_EQ(alphas[i], set.get_alpha(i)) << step << " slot " << i;
    }
  };
  in_step("built");
  set.set_y(2, 0.75);
  set.set_alpha(1, 9);
  EXPECT_EQ(set.get_ys()[2], 0.75);
  EXPECT_EQ(set.get_alphas()[1], 9);
  in_step("set");
  // Multipliers start as 0.5, 1, 1.5, 2 and slot 1 is then set to 9. The swap brings 2 into slot
  // 0, and doubling later turns the 9 into 18.
  set.swap(0, 3);
  EXPECT_EQ(set.get_alphas()[0], 2.0);
  in_step("swap");
  set.scale_alphas(2);
  EXPECT_EQ(set.get_alphas()[1], 18);
  in_step("scale_alphas");
  set.clear_alphas();
  EXPECT_EQ(set.get_alphas()[3], 0);
  in_step("clear_alphas");
  set.put_example(1, vec({5}, -1, 4).data());
  EXPECT_EQ(set.get_alphas()[1], 4);
  in_step("put_example");
  add(set, {6}, 1, 3);  // grows, caches rebuilt on request
  EXPECT_EQ(set.get_alphas()[4], 3);
  in_step("add_example");
  set.permute();
  in_step("permute");
  set.scale(1);
  in_step("scale");
}

TEST(ExampleSet, SwapExchangesRecords) {
  example_set set;
  set.set_dim(1);
  add(set, {1}, 1, 0.1);
  add(set, {2}, -1, 0.2);
  set.swap(0, 1);
  EXPECT_EQ(dense_row(set, 0)[0], 2);
  EXPECT_EQ(set.get_y(0), -1);
  EXPECT_EQ(set.get_alpha(0), 0.2);
  EXPECT_EQ(dense_row(set, 1)[0], 1);
}

TEST(ExampleSet, PermuteFollowsTheProgramGenerator) {
  for (int n : {1, 2, 5, 40, 1000}) {
    example_set set;
    set.set_dim(1);
    for (int k = 0; k < n; ++k) add(set, {double(k + 1)}, 1);
    // After compress the slots are exactly the n examples, so order and the set have the same
    // length.
    set.compress();
    // Independent generator and the same exchanges on plain numbers.
    std::uint32_t state = 77;
    // Both generators start at 77, so the copy below predicts the draws of permute. The first
    // state is 77 * 214013 + 2531011 = 19010012, which gives the draw 290.
    marlin_random::reset(state);
    std::vector<int> order(n);
    for (int k = 0; k < n; ++k) order[k] = k + 1;
    for (int i = 0; i + 1 < n; ++i) {
      state = state * 214013u + 2531011u;
      const long long r = (state >> 16) & 32767u;
      // A draw is at most 32767, so r * (i + 1) / 32768 lies between 0 and i: slot i changes
      // places with an earlier slot or with itself. The loop stops before the last slot, which is
      // why n = 1 uses no draw.
      std::swap(order[i], order[r * (i + 1) / 32768]);
    }
    set.permute();
    for (int i = 0; i < n; ++i) ASSERT_EQ(dense_row(set, i)[0], order[i]) << "n " << n << " slot " << i;
    // The generator moved on by exactly n-1 draws.
    state = state * 214013u + 2531011u;
    EXPECT_EQ(marlin_random::next(), int((state >> 16) & 32767u));
  }
}

TEST(ExampleSet, PermuteOfFiveFromTheStartOfTheSequence) {
  // From state 1 the draws are 41, 18467, 6334, 26500:
  // slot 1 <-> 18467*2/32768 = 1, slot 2 <-> 6334*3/32768 = 0,
  // slot 3 <-> 26500*4/32768 = 3; slot 4 stays.
  marlin_random::reset();
  example_set set;
  set.set_dim(1);
  for (int k = 1; k <= 5; ++k) add(set, {double(k)}, 1);
  set.compress();
  set.permute();
  // Only the third draw moves anything: it exchanges slots 2 and 0, turning 1 2 3 4 5 into 3 2 1 4
  // 5.
  const std::vector<double> expected = {3, 2, 1, 4, 5};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dense_row(set, i)[0], expected[i]) << "slot " << i;
}

TEST(ExampleSet, CountsIgnoreZeroTargets) {
  example_set set;
  set.set_dim(1);
  // The sign decides, not the class value: 1 and 3 are positive, -2 and -0.5 negative. The two
  // zeros belong to neither, so the counts need not add up to size.
  for (double y : {1.0, -2.0, 0.0, 3.0, -0.5, 0.0}) add(set, {1}, y);
  EXPECT_EQ(set.count_pos(), 2);
  EXPECT_EQ(set.count_neg(), 2);
}

TEST(ExampleSet, ClearKeepsLayoutNameAndPatternFlag) {
  example_set set;
  set.set_dim(2);
  // The target 0.5 clears the pattern flag, which lets the test see that clear keeps it at 0 where
  // a new set has 1.
  add(set, {1, 2}, 0.5, 1);
  add(set, {3, 2}, 1, 1);
  set.scale(1);
  set.set_b(2);
  set.set_has_y();
  set.set_has_alphas();
  set.set_filename("train.dat");
  example_format f;
  f.sparse = 1;
  f.delimiter = ';';
  set.set_format(f);
  set.get_ys();
  set.clear();
  EXPECT_EQ(set.size(), 0);
  EXPECT_EQ(set.capacity(), 0);
  EXPECT_EQ(set.dim(), 0);
  EXPECT_EQ(set.get_b(), 0);
  EXPECT_EQ(set.has_y(), 0);
  EXPECT_EQ(set.has_alphas(), 0);
  EXPECT_FALSE(set.is_scaled());
  EXPECT_EQ(set.is_pattern(), 0);
  EXPECT_EQ(set.get_filename(), "train.dat");
  EXPECT_EQ(set.get_format().sparse, 1);
  EXPECT_EQ(set.get_format().delimiter, ';');
  // The dimension is 0 after clear, so the vector passed here is just y and alpha.
  add(set, {}, 1);  // usable again
  EXPECT_EQ(set.size(), 1);
}

TEST(ExampleSet, FilenameIsKeptWhole) {
  example_set set;
  const std::string name(12000, 'n');
  set.set_filename(name);
  EXPECT_EQ(set.get_filename(), name);
}

}  // namespace

}  // namespace marlin
