// The precomputed kernel: values read from the rows by serial number.

#include "kernels/kernel_precomputed.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "kernel_test_support.h"
#include "kernels/kernel_container.h"

namespace marlin {
namespace {

using kernel_testing::owned_example;
using kernel_testing::written;

// A row with its serial number at attribute 0 and values at 1 ... n.
TEST(kernel_precomputed, ReadsTheRowOfTheFirstExample) {
  const owned_example third({{0, 3}, {1, 0.5}, {2, -1}, {3, 4}});
  const owned_example first({{0, 1}, {1, 2}, {2, 0.5}, {3, 0.25}});
  const owned_example test_row({{0, 0}, {1, 7}, {2, 8}, {3, 9}});
  const kernel_precomputed k;
  // K(x_1, x_3) is row 1 at place 3; K(x_3, x_1) row 3 at place 1.
  EXPECT_EQ(k.calc(first.ex, third.ex), 0.25);
  EXPECT_EQ(k.calc(third.ex, first.ex), 0.5);
  // A test row (number 0) is read at the training example's number.
  EXPECT_EQ(k.calc(third.ex, test_row.ex), 9);
  EXPECT_EQ(k.calc(first.ex, test_row.ex), 7);
}

struct value_case {
  const char* name;
  kernel_testing::sparse row;
  int j;
  double expected;
};

const value_case value_cases[] = {
    {"full_row", {{0, 2}, {1, 5}, {2, 6}}, 2, 6}, {"gap_before", {{0, 2}, {2, 6}, {3, 7}}, 3, 7},
    {"missing_is_zero", {{0, 2}, {2, 6}}, 1, 0},  {"beyond_the_row", {{0, 2}, {1, 5}}, 4, 0},
    {"no_serial_number", {{1, 5}}, 0, 0},
};

TEST(kernel_precomputed, ValueAtFindsAnyPlace) {
  for (const value_case& c : value_cases) {
    const owned_example x(c.row);
    EXPECT_EQ(value_at(x.ex, c.j), c.expected) << c.name;
  }
  const owned_example none({{1, 5}});
  EXPECT_EQ(serial_number(none.ex), 0);
}

TEST(kernel_precomputed, DefinitionReadsBack) {
  std::istringstream in("type precomputed\n# no parameters\n@examples\n");
  kernel_container container;
  in >> container;
  const std::unique_ptr<kernel> k = container.take_kernel();
  ASSERT_TRUE(k);
  EXPECT_TRUE(is_precomputed(*k));
  EXPECT_EQ(written(*k), "type precomputed\n");
  EXPECT_EQ(in.peek(), '@');
  EXPECT_TRUE(is_precomputed(*k->clone()));
  EXPECT_FALSE(is_precomputed(*marlin_testing::read_kernel("type radial\ngamma 1\n")));
}

}  // namespace
}  // namespace marlin
