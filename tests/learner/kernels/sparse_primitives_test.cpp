#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "kernel_test_support.h"

namespace marlin {

using namespace kernel_testing;

namespace {

struct pair_case {
  sparse x;
  sparse y;
  double dot;
  double dist2;
};

TEST(SparsePrimitives, DotProductAndDistanceByHand) {
  const std::vector<pair_case> cases = {
      // No common index: dot 0, distance the sum of all squares.
      {{{0, 1.0}, {2, 2.0}}, {{1, 3.0}, {3, 4.0}}, 0.0, 1 + 4 + 9 + 16},
      // Common and one-sided indices.
      {{{0, 1.0}, {2, 2.0}, {5, -1.0}}, {{2, 3.0}, {4, 1.0}, {5, 2.0}}, 6.0 - 2.0, 1 + 1 + 1 + 9},
      // Against an example without attributes.
      {{{1, 0.5}, {7, -2.0}}, {}, 0.0, 0.25 + 4.0},
      {{}, {{3, 3.0}}, 0.0, 9.0},
      {{}, {}, 0.0, 0.0},
      // x runs out first, y's tail is added.
      {{{0, 2.0}}, {{0, 1.0}, {8, 2.0}, {9, 1.0}}, 2.0, 1 + 4 + 1},
  };
  for (const auto& c : cases) {
    owned_example x(c.x);
    owned_example y(c.y);
    EXPECT_EQ(dot_product(x.ex, y.ex), c.dot);
    EXPECT_EQ(dot_product(y.ex, x.ex), c.dot);
    EXPECT_EQ(distance2(x.ex, y.ex), c.dist2);
    EXPECT_EQ(distance2(y.ex, x.ex), c.dist2);
  }
}

TEST(SparsePrimitives, DistanceOfAnExampleWithItselfIsZero) {
  owned_example x({{0, 0.1}, {3, -7.25}, {4, 1e10}});
  EXPECT_EQ(distance2(x.ex, x.ex), 0.0);
}

TEST(SparsePrimitives, DifferenceIsFormedBeforeSquaring) {
  // 1e8+1 and 1e8: squares would lose the difference, the walk keeps it.
  owned_example x({{0, 1e8 + 1}});
  owned_example y({{0, 1e8}});
  EXPECT_EQ(distance2(x.ex, y.ex), 1.0);
}

}  // namespace

namespace {

// Random sparse pairs, dense stretches included: a dense sum in index order
// adds exactly the same terms (absent coordinates add zeros), so the
// results agree bit for bit.
TEST(SparsePrimitives, AgreeWithDenseSumsOnRandomPairs) {
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  const int dim = 40;
  for (int round = 0; round < 500; ++round) {
    const int density_x = static_cast<int>(gen() % 11);
    const int density_y = static_cast<int>(gen() % 11);
    sparse sx;
    sparse sy;
    for (int k = 0; k < dim; ++k) {
      if (static_cast<int>(gen() % 10) < density_x) sx.push_back({k, value(gen)});
      if (static_cast<int>(gen() % 10) < density_y) sy.push_back({k, value(gen)});
    }
    const std::vector<double> dx = to_dense(sx, dim);
    const std::vector<double> dy = to_dense(sy, dim);
    double dot = 0.0;
    double dist = 0.0;
    for (int k = 0; k < dim; ++k) {
      dot += dx[k] * dy[k];
      dist += (dx[k] - dy[k]) * (dx[k] - dy[k]);
    }
    owned_example x(sx);
    owned_example y(sy);
    ASSERT_EQ(dot_product(x.ex, y.ex), dot) << "round " << round;
    ASSERT_EQ(distance2(x.ex, y.ex), dist) << "round " << round;
    ASSERT_EQ(distance2(y.ex, x.ex), dist) << "round " << round;
  }
}

}  // namespace

}  // namespace marlin
