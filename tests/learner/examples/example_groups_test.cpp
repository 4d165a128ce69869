// Group labels of examples: the letter g of a dense format, the item g:V
// of a sparse line, and the writer giving them back.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "example_test_util.h"
#include "examples/example_set.h"

namespace marlin {
namespace {

using example_test::dense_row;
using example_test::read_error;
using example_test::read_set;

std::vector<double> groups_of(const example_set& set) {
  std::vector<double> g;
  for (int i = 0; i < set.size(); ++i) g.push_back(set.get_group(i));
  return g;
}

struct group_case {
  const char* name;
  const char* text;
  std::vector<double> groups;
  std::vector<double> first_row;
  double first_y;
};

// The group field stands wherever its letter does; read before, between or
// after the attributes, with the dimension known or learnt from the line.
const group_case cases[] = {
    {"dense_first", "format gyx\n7 1 0.5 2\n8 -1 1 1\n", {7, 8}, {0.5, 2}, 1},
    {"dense_after_attributes", "format xyg\n0.5 2 1 3\n1 1 -1 3\n", {3, 3}, {0.5, 2}, 1},
    {"dense_between", "format ygx\n1 2.5 4 5\n", {2.5}, {4, 5}, 1},
    {"dense_known_dimension", "dimension 2\nformat xgy\n1 2 9\n-1\n3 4 9 1\n", {9, 9}, {1, 2}, -1},
    {"sparse_item", "format sparse\n1:2 g:4 y:1\ng:-3 2:1 -1\n", {4, -3}, {2, 0}, 1},
};

TEST(example_groups, ReadWhereTheLayoutPutsThem) {
  for (const group_case& c : cases) {
    const auto set = read_set(c.text);
    EXPECT_TRUE(set->has_groups()) << c.name;
    EXPECT_EQ(groups_of(*set), c.groups) << c.name;
    EXPECT_EQ(dense_row(*set, 0), c.first_row) << c.name;
    EXPECT_EQ(set->get_y(0), c.first_y) << c.name;
  }
}

TEST(example_groups, AbsentUnlessGiven) {
  const auto plain = read_set("1 0.5\n-1 1\n");
  EXPECT_FALSE(plain->has_groups());
  EXPECT_TRUE(std::isnan(plain->get_group(0)));
  // A sparse line without the item has no group, beside one that has.
  const auto mixed = read_set("format sparse\n1:1 g:2 1\n1:2 -1\n");
  EXPECT_TRUE(mixed->has_groups());
  EXPECT_EQ(mixed->get_group(0), 2);
  EXPECT_TRUE(std::isnan(mixed->get_group(1)));
}

TEST(example_groups, BadGroupIsAReadingError) {
  EXPECT_EQ(read_error("format ygx\n1 x 2\n"), "Group is no number - could not read example");
  EXPECT_EQ(read_error("format sparse\n1:1 g:x 1\n"),
            "Group is no number - could not read example");
  EXPECT_EQ(read_error("format gxg\n"), "Invalid format for examples");
}

// What the writer gives reads back with the same groups.
TEST(example_groups, WrittenGroupsReadBack) {
  for (const char* text :
       {"format gyx\n7 1 0.5 2\n8.25 -1 1 1\n", "format sparse\n1:2 g:4 y:1\n2:1 g:0.1 -1\n"}) {
    const auto set = read_set(text);
    std::ostringstream out;
    out.precision(6);
    out << *set;
    const auto again = read_set(out.str().substr(out.str().find('\n') + 1));
    EXPECT_EQ(groups_of(*again), groups_of(*set)) << out.str();
    EXPECT_EQ(dense_row(*again, 1), dense_row(*set, 1)) << out.str();
  }
}

// A multiplier the writer adds comes after the group's field.
TEST(example_groups, AddedItemsFollowTheGroup) {
  const auto set = read_set("format xyg\n1 1 5\n");
  set->set_has_alphas();
  set->set_alpha(0, 0.5);
  std::ostringstream out;
  out << *set;
  EXPECT_NE(out.str().find("format xyga\n1 1 5 0.5\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace marlin
