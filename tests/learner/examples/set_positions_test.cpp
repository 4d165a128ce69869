// The positions a set uses and their ranks, through the growth of the table.

#include "examples/set_positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "examples/example_set.h"

namespace marlin {

namespace {

TEST(SetPositions, RanksAreThePlacesAmongTheUsedPositionsAscending) {
  // Examples storing positions spread over the whole width, repeated across
  // examples, enough of them to grow the table many times.
  example_set set;
  set.set_dim(example_set::max_dim);
  std::set<int> expected;
  unsigned state = 12345;
  for (int i = 0; i < 300; ++i) {
    std::vector<svm_attribute> atts;
    std::set<int> mine;
    for (int k = 0; k < 20; ++k) {
      state = state * 1103515245u + 12345u;
      // Half the draws come from a few hundred positions, half from anywhere.
      const unsigned anywhere = (state >> 1) % example_set::max_dim;
      const int p = k % 2 ? static_cast<int>(state % 400) * 7 : static_cast<int>(anywhere);
      mine.insert(p);
    }
    for (const int p : mine) atts.push_back(svm_attribute{1.0, p});
    expected.insert(mine.begin(), mine.end());
    set.add_example_sparse(static_cast<int>(atts.size()), atts.data(), 1, 0);
  }
  set.compress();
  const set_positions used(set);
  const std::vector<int> want(expected.begin(), expected.end());
  ASSERT_EQ(used.all(), want);
  for (std::size_t c = 0; c < want.size(); ++c) {
    ASSERT_EQ(used.rank(want[c]), static_cast<int>(c)) << want[c];
    ASSERT_EQ(used.position(c), want[c]);
  }
  for (const int absent : {1, 2, 3, 5, example_set::max_dim - 1}) {
    if (!expected.count(absent)) {
      EXPECT_EQ(used.rank(absent), -1) << absent;
    }
  }
}

// A set narrow beside what it stores ranks by position, not by hashing:
// the same ranks, and -1 for a position no example stores or one outside.
TEST(SetPositions, ANarrowSetRanksTheSameWithoutHashing) {
  example_set set;
  set.set_dim(5000);
  std::set<int> expected;
  for (int i = 0; i < 200; ++i) {
    std::vector<svm_attribute> atts;
    for (int p = i % 3; p < 5000; p += 3 + i % 5) {
      if (p % 11 == 0) continue;
      atts.push_back(svm_attribute{1.0, p});
      expected.insert(p);
    }
    set.add_example_sparse(static_cast<int>(atts.size()), atts.data(), 1, 0);
  }
  set.compress();
  const set_positions used(set);
  const std::vector<int> want(expected.begin(), expected.end());
  ASSERT_EQ(used.all(), want);
  for (std::size_t c = 0; c < want.size(); ++c) ASSERT_EQ(used.rank(want[c]), static_cast<int>(c));
  for (const int absent : {0, 11, 4994, -1, 5000, 70000}) EXPECT_EQ(used.rank(absent), -1) << absent;
}

TEST(SetPositions, PositionsBeyondTheDimensionAreNotTheSets) {
  example_set set;
  set.set_dim(10);
  const svm_attribute atts[] = {{1.0, 2}, {2.0, 9}, {3.0, 12}};
  set.add_example_sparse(3, atts, 1, 0);
  set.compress();
  const set_positions used(set);
  EXPECT_EQ(used.all(), (std::vector<int>{2, 9}));
  EXPECT_EQ(used.rank(12), -1);
  const example_set empty;
  EXPECT_EQ(set_positions(empty).size(), 0u);
}

}  // namespace

}  // namespace marlin
