/*
 * Checks how an `example_set` standardises its attributes and target, how a second set takes over
 * the statistics of the first, and how predictions are turned back. `scale` computes mean and
 * sample deviation and then changes the examples, with a flag deciding whether the target is
 * included. Statistics are indexed by attribute, with the target's at position dim. `scale_like`
 * applies those of a scaled set to another one, and `unscale_y` and `y_scale_factor` use the
 * target's entry to return to the original units.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "example_test_util.h"
#include "examples/example_set.h"

namespace marlin {

namespace {

using example_test::dense_row;
using example_test::indices;

struct row {
  std::vector<double> x;
  double y;
};

// The array passed for each row has the attributes first, the target at position dim and a zero
// after it. Each row must therefore have exactly `dim` attributes, or the target would land in the
// wrong place.
void fill(example_set& set, int dim, const std::vector<row>& rows) {
  set.set_dim(dim);
  for (const auto& r : rows) {
    std::vector<double> v = r.x;
    v.push_back(r.y);
    v.push_back(0);
    set.add_example(v.data());
  }
}

// x: column 0 is 1,2,3 (mean 2, sd 1), column 1 is constant, column 2 is
// 0,0,4 (mean 4/3, sd 4/sqrt(3)); y is 1,2,6 (mean 3, sd sqrt(7)).
const std::vector<row> training = {{{1, 5, 0}, 1}, {{2, 5, 0}, 2}, {{3, 5, 4}, 6}};

TEST(ExampleScaling, StatisticsAreMeanAndSampleDeviation) {
  example_set set;
  fill(set, 3, training);
  set.scale(1);
  ASSERT_TRUE(set.is_scaled());
  auto exp = [&set](int p) { return set.get_exp(p); };
  auto var = [&set](int p) { return set.get_var(p); };
  EXPECT_EQ(exp(0), 2);
  EXPECT_EQ(var(0), 1);
  EXPECT_EQ(exp(1), 5);
  EXPECT_EQ(var(1), 0);
  EXPECT_NEAR(exp(2), 4.0 / 3, 1e-15);
  EXPECT_NEAR(var(2), 4 / std::sqrt(3.0), 1e-14);
  EXPECT_EQ(exp(3), 3);
  EXPECT_NEAR(var(3), std::sqrt(7.0), 1e-14);
}

TEST(ExampleScaling, ConstantAttributeIsRemovedAndOthersBecomeDense) {
  example_set set;
  fill(set, 3, training);
  set.scale(1);
  // In column 2 a zero becomes (0 - 4/3) / (4/sqrt(3)) = -1/sqrt(3), and the 4 becomes 2/sqrt(3).
  // Zeros left out of the sparse rows thus turn into stored values.
  const double s3 = std::sqrt(3.0);
  const std::vector<std::vector<double>> expected = {
      {-1, 0, -1 / s3}, {0, 0, -1 / s3}, {1, 0, 2 / s3}};
  const std::vector<double> expected_y = {-2 / std::sqrt(7.0), -1 / std::sqrt(7.0), 3 / std::sqrt(7.0)};
  for (int i = 0; i < 3; ++i) {
    // Index 0 is expected in the middle example too, although its scaled value is (2 - 2) / 1 = 0:
    // scaling keeps zeros for attributes that vary.
    EXPECT_EQ(indices(set, i), (std::vector<int>{0, 2})) << "example " << i;
    const auto x = dense_row(set, i);
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(x[p], expected[i][p], 1e-14) << i << "," << p;
    EXPECT_NEAR(set.get_y(i), expected_y[i], 1e-14);
  }
}

TEST(ExampleScaling, MatchesAStraightforwardRecomputation) {
  // Larger set with irregular values; the expectations follow the
  // definition directly on a dense table.
  const int n = 7, dim = 4;
  std::vector<row> rows;
  for (int i = 0; i < n; ++i) {
    std::vector<double> x(dim);
    for (int p = 0; p < dim; ++p) x[p] = ((i * 7 + p * 3) % 5 == 0) ? 0 : 0.5 * i - p + 0.25 * i * p;
    rows.push_back({x, 1.5 * i - 2});
  }
  example_set set;
  fill(set, dim, rows);
  set.scale(1);
  // The last round, p equal to dim, handles the target in the same way as the attributes.
  for (int p = 0; p <= dim; ++p) {
    double sum = 0, squares = 0;
    for (const auto& r : rows) {
      const double v = p < dim ? r.x[p] : r.y;
      sum += v;
      squares += v * v;
    }
    const double mean = sum / n;
    const double variance = (squares - n * mean * mean) / (n - 1);
    // The guard keeps rounding below zero out of the square root. The division further down still
    // needs every column to vary, as this data does.
    const double sd = variance > 0 ? std::sqrt(variance) : 0;
    EXPECT_NEAR(set.get_exp(p), mean, 1e-12) << p;
    EXPECT_NEAR(set.get_var(p), sd, 1e-12) << p;
    for (int i = 0; i < n; ++i) {
      const double raw = p < dim ? rows[i].x[p] : rows[i].y;
      const double scaled = p < dim ? dense_row(set, i)[p] : set.get_y(i);
      EXPECT_NEAR(scaled, (raw - mean) / sd, 1e-12) << i << "," << p;
    }
  }
}

// The target's statistics stay 0, and a deviation of 0 makes the factor 1 and the shift 0, so
// unscaling returns its argument.
TEST(ExampleScaling, WithoutTargetScalingTargetsStayAndUnscaleIsIdentity) {
  example_set set;
  fill(set, 3, training);
  set.scale(0);
  EXPECT_EQ(set.get_exp(3), 0);
  EXPECT_EQ(set.get_var(3), 0);
  EXPECT_EQ(set.get_y(0), 1);
  EXPECT_EQ(set.get_y(2), 6);
  EXPECT_EQ(set.unscale_y(4.5), 4.5);
  EXPECT_EQ(set.y_scale_factor(), 1);
}

TEST(ExampleScaling, UnscaleAndFactorUseTheTargetStatistics) {
  example_set plain;
  EXPECT_EQ(plain.unscale_y(2.5), 2.5);
  EXPECT_EQ(plain.y_scale_factor(), 1);
  example_set set;
  fill(set, 3, training);
  set.scale(1);
  const double sd = set.get_var(3);
  EXPECT_NEAR(sd, std::sqrt(7.0), 1e-14);
  EXPECT_EQ(set.y_scale_factor(), sd);
  // Unscaling multiplies by the deviation and then adds the mean, here 3.
  EXPECT_EQ(set.unscale_y(2), 2 * sd + 3);
  EXPECT_NEAR(set.unscale_y(set.get_y(2)), 6, 1e-13);
}

// Both targets are 4, so they scale to 0 and the deviation is 0. Unscaling 1 gives 1 + 4 = 5, with
// a factor of 1 in place of the zero deviation.
TEST(ExampleScaling, UnscaleWithZeroDeviationOnlyShifts) {
  example_set set;
  fill(set, 1, {{{1}, 4}, {{2}, 4}});
  set.scale(1);
  EXPECT_EQ(set.get_var(1), 0);
  EXPECT_EQ(set.get_y(0), 0);
  EXPECT_EQ(set.unscale_y(1), 5);
  EXPECT_EQ(set.y_scale_factor(), 1);
}

TEST(ExampleScaling, EmptySetIsLeftAlone) {
  example_set set;
  set.set_dim(2);
  set.scale(1);
  EXPECT_FALSE(set.is_scaled());
}

// A sample deviation divides by n - 1, which is 0 here. The deviation is expected to be 0, so both
// attributes are removed as constants and the target becomes 0, which unscales to its mean 2.
TEST(ExampleScaling, SingleExampleLosesEveryAttributeWithoutNaN) {
  example_set set;
  fill(set, 2, {{{3, 4}, 2}});
  set.scale(1);
  EXPECT_EQ(set.get_example(0).length, 0);
  EXPECT_EQ(set.get_var(0), 0);
  EXPECT_EQ(set.get_y(0), 0);
  EXPECT_EQ(set.unscale_y(0), 2);
}

TEST(ExampleScaling, TestSetLosesTrainingConstantsAndExtraPositions) {
  example_set train;
  fill(train, 3, training);
  train.scale(1);
  example_set test;
  // The test set has one attribute more than the training set. Column 1 is dropped because it was
  // constant in training, even though it varies here, and column 3 because it has no training
  // statistics.
  fill(test, 4, {{{2, 7, 4, 9}, 3}, {{0, 0, 0, 1}, -4}});
  test.scale_like(train);
  EXPECT_EQ(test.dim(), 4);
  const double s3 = std::sqrt(3.0);
  EXPECT_EQ(indices(test, 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(indices(test, 1), (std::vector<int>{0, 2}));
  EXPECT_NEAR(dense_row(test, 0)[0], 0, 1e-15);
  EXPECT_NEAR(dense_row(test, 0)[2], (4 - 4.0 / 3) / (4 / s3), 1e-14);
  EXPECT_NEAR(dense_row(test, 1)[0], -2, 1e-15);
  EXPECT_NEAR(dense_row(test, 1)[2], (-4.0 / 3) / (4 / s3), 1e-14);
  EXPECT_NEAR(test.get_y(0), 0, 1e-15);
  EXPECT_NEAR(test.get_y(1), -7 / std::sqrt(7.0), 1e-14);
  // Statistics of the test set: the training ones, the target's at dim.
  EXPECT_EQ(test.get_exp(3), 0);
  EXPECT_EQ(test.get_var(3), 0);
  // The target's statistics move from position 3 in the training set to position 4 here, because
  // they belong at each set's own dimension.
  EXPECT_EQ(test.get_exp(4), 3);
  EXPECT_EQ(test.get_var(4), train.get_var(3));
}

TEST(ExampleScaling, TestSetOfSmallerDimensionIsWidened) {
  example_set train;
  fill(train, 3, training);
  train.scale(0);
  example_set test;
  fill(test, 1, {{{3}, 1}});
  test.scale_like(train);
  EXPECT_EQ(test.dim(), 3);
  // The row had no column 2, yet it gets an entry there: the missing value counts as 0, which does
  // not scale to 0.
  EXPECT_EQ(indices(test, 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(dense_row(test, 0)[0], 1);
  EXPECT_EQ(test.get_y(0), 1);
}

TEST(ExampleScaling, ScaleLikeWithoutStatisticsDoesNothing) {
  example_set test;
  fill(test, 2, {{{3, 0}, 1}});
  example_set unscaled;
  fill(unscaled, 2, {{{1, 0}, 1}, {{2, 0}, 1}});
  // The source was never scaled, so there is nothing to apply and the values stay raw.
  test.scale_like(unscaled);
  EXPECT_FALSE(test.is_scaled());
  EXPECT_EQ(dense_row(test, 0), (std::vector<double>{3, 0}));
}

TEST(ExampleScaling, SetScalingCopiesStatisticsOnly) {
  example_set set;
  fill(set, 2, {{{3, 0}, 1}});
  // Two attributes need three entries, the last for the target: unscaling 1 gives 1 * 2 + 3 = 5.
  const double exp[] = {1, 2, 3};
  const double var[] = {4, 0, 2};
  set.set_scaling(exp, var);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(set.get_exp(p), exp[p]);
    EXPECT_EQ(set.get_var(p), var[p]);
  }
  EXPECT_EQ(dense_row(set, 0), (std::vector<double>{3, 0}));
  EXPECT_EQ(set.get_y(0), 1);
  EXPECT_EQ(set.unscale_y(1), 5);
  // A null array leaves the earlier statistics in place.
  set.set_scaling(nullptr, var);
  EXPECT_EQ(set.get_exp(0), 1);
}

}  // namespace

}  // namespace marlin
