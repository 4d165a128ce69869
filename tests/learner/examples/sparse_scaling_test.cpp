// Scaling of wide sparse sets: statistics for the positions used only, the
// scaling that keeps zeros, and the size standardising would reach.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "example_test_util.h"
#include "examples/example_set.h"
#include "examples/scaling_statistics.h"

namespace marlin {

namespace {

using example_test::indices;
using example_test::read_set;

// Three examples over positions 1, 5 and 2,000,000,000 (0-based 0, 4,
// 1,999,999,999).
const char* const wide =
    "format sparse\n"
    "1 1:2 5:-4\n"
    "-1 1:-1 2000000000:3\n"
    "1 5:1\n";

TEST(SparseScaling, StatisticsAreHeldForTheUsedPositionsAlone) {
  auto set = read_set(wide);
  set->scale(0);
  ASSERT_TRUE(set->is_scaled());
  // One entry for each distinct position stored, in ascending order, so the size follows the
  // stored values and not the width of two billion.
  const std::vector<position_scaling>& held = set->scaling()->positions;
  ASSERT_EQ(held.size(), 3u);
  EXPECT_EQ(held[0].position, 0);
  EXPECT_EQ(held[1].position, 4);
  EXPECT_EQ(held[2].position, 1999999999);
  // Position 1: values 2, -1, 0: mean 1/3, sample sd sqrt(7/3).
  EXPECT_NEAR(set->get_exp(0), 1.0 / 3, 1e-15);
  // The sample deviation divides by n - 1: the squared distances from 1/3 sum to 14/3, and half of
  // that is 7/3.
  EXPECT_NEAR(set->get_var(0), std::sqrt(7.0 / 3), 1e-14);
  // Position 2,000,000,000: values 0, 3, 0: mean 1, sd sqrt(3).
  EXPECT_EQ(set->get_exp(1999999999), 1);
  EXPECT_NEAR(set->get_var(1999999999), std::sqrt(3.0), 1e-14);
  // A position nobody uses has none.
  EXPECT_EQ(set->get_exp(7), 0);
  EXPECT_EQ(set->get_var(7), 0);
}

TEST(SparseScaling, StandardStatisticsAreThoseOfTheDenseDefinition) {
  // The same numbers as a dense set of the used positions, bit for bit.
  auto sparse = read_set(wide);
  // The used positions 1, 5 and 2000000000 are renumbered 1, 2 and 3 here, so index k of the dense
  // set matches at[k] of the sparse one.
  auto dense = read_set("format sparse\n1 1:2 2:-4\n-1 1:-1 3:3\n1 2:1\n");
  sparse->scale(0);
  dense->scale(0);
  const int at[] = {0, 4, 1999999999};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(sparse->get_exp(at[k]), dense->get_exp(k)) << k;
    EXPECT_EQ(sparse->get_var(at[k]), dense->get_var(k)) << k;
  }
  for (int i = 0; i < 3; ++i) {
    // Standardising moves an absent value to -mean/sd. All three means differ from 0, so each
    // example ends up storing all three positions.
    ASSERT_EQ(sparse->get_example(i).length, 3);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(sparse->get_example(i).att[k].value, dense->get_example(i).att[k].value);
  }
}

TEST(SparseScaling, ByMagnitudeDividesStoredValuesAndKeepsZeros) {
  auto set = read_set(wide);
  set->scale_by_magnitude(0);
  EXPECT_EQ(set->get_exp(0), 0);
  // The divisor is the largest absolute value at the position: 2 of {2, -1}, 4 of {-4, 1}. The
  // mean stays 0, which is why absent values remain absent.
  EXPECT_EQ(set->get_var(0), 2);
  EXPECT_EQ(set->get_var(4), 4);
  EXPECT_EQ(set->get_var(1999999999), 3);
  const struct {
    std::vector<int> positions;
    std::vector<double> values;
  } expected[] = {{{0, 4}, {1, -1}}, {{0, 1999999999}, {-0.5, 1}}, {{4}, {0.25}}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(indices(*set, i), expected[i].positions) << i;
    for (std::size_t k = 0; k < expected[i].values.size(); ++k)
      EXPECT_EQ(set->get_example(i).att[k].value, expected[i].values[k]) << i << "," << k;
  }
  // Classification targets stay as they are.
  EXPECT_EQ(set->get_y(1), -1);
}

TEST(SparseScaling, ByMagnitudeStandardisesTheTargetsWhenAsked) {
  auto set = read_set("format sparse\n1 1:2\n2 1:1\n6 1:4\n");
  set->scale_by_magnitude(1);
  // Targets 1, 2, 6: mean 3, sd sqrt(7).
  EXPECT_EQ(set->get_exp(1), 3);
  // The only attribute position is 0, and index 1 holds the statistics of the targets. Squared
  // distances 4, 1 and 9 sum to 14, over 2 gives 7.
  EXPECT_NEAR(set->get_var(1), std::sqrt(7.0), 1e-14);
  EXPECT_NEAR(set->get_y(2), 3 / std::sqrt(7.0), 1e-14);
  // The attributes are still divided by magnitude: 4 / 4.
  EXPECT_EQ(set->get_example(2).att[0].value, 1);
}

TEST(SparseScaling, TestSetsTakeTheTrainingScalingAndDropItsUnknownPositions) {
  auto training = read_set(wide);
  training->scale_by_magnitude(0);
  auto test = read_set("format sparse\n1 1:4 3:7 2000000000:-6\n");
  test->scale_like(*training);
  // The test set holds the very scaling of the training set, not one computed from its own values,
  // so 4 becomes 4 / 2 and -6 becomes -6 / 3. Position 3 has no training statistics and goes.
  EXPECT_EQ(test->scaling(), training->scaling());
  EXPECT_EQ(indices(*test, 0), (std::vector<int>{0, 1999999999}));
  EXPECT_EQ(test->get_example(0).att[0].value, 2);
  EXPECT_EQ(test->get_example(0).att[1].value, -2);
}

TEST(SparseScaling, WrittenSetMapsBackToTheValuesRead) {
  auto set = read_set(wide);
  set->scale_by_magnitude(0);
  std::ostringstream out;
  out << *set;
  // Writing undoes the division and counts positions from 1: the stored -0.5 times 2 is -1 again,
  // and 1 times 3 is 3.
  EXPECT_NE(out.str().find("\n1:-1 2000000000:3 y:-1\n"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\n5:1 y:1\n"), std::string::npos) << out.str();
}

TEST(SparseScaling, StandardisedSizeCountsEveryExampleOverTheVaryingPositions) {
  auto training = read_set(wide);
  // Position 9 is constant (5 everywhere): it does not vary and is dropped.
  auto constant = read_set("format sparse\n1 9:5\n-1 9:5\n");
  auto test = read_set("format sparse\n1 1:1\n1 2:1\n");
  const standardised_size size = size_once_standardised(*training, {test.get()});
  EXPECT_EQ(size.positions, 3);
  // Three varying positions times five examples, 3 for training and 2 for testing. The stored
  // count takes the values as they stand now: 5 in training and 2 in the test set.
  EXPECT_EQ(size.values, 15);
  EXPECT_EQ(size.stored, 7);
  const standardised_size none = size_once_standardised(*constant, {});
  EXPECT_EQ(none.positions, 0);
  EXPECT_EQ(none.values, 0);
}

}  // namespace

}  // namespace marlin
