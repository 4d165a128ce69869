// "weight LABEL W" lines of the parameters section.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "driver/parameter_reader.h"

namespace marlin {

namespace {

TEST(ClassWeightReader, KeepsEveryLineInOrder) {
  parameter_set q;
  // The third weight has its label on one line and its number on the next, so line ends do not
  // separate entries; its label 3 repeats the first one, and both entries stay.
  std::istringstream good("weight 3 5\nweight -1 0.5\nC 2 weight 3\n2.5 # a comment\n");
  good >> q;
  ASSERT_EQ(q.class_weights.size(), 3u);
  EXPECT_EQ(q.class_weights[0].label, 3);
  EXPECT_EQ(q.class_weights[0].weight, 5);
  EXPECT_EQ(q.class_weights[1].label, -1);
  EXPECT_EQ(q.class_weights[1].weight, 0.5);
  EXPECT_EQ(q.class_weights[2].weight, 2.5);
  EXPECT_EQ(q.C, 2);
}

TEST(ClassWeightReader, AWeightThatIsNotPositiveAndFiniteIsAnError) {
  const std::vector<std::string> bad = {"weight 1 0", "weight 1 -2", "weight 1 inf", "weight 1 nan",
                                        "weight 1 1e400"};
  for (const std::string& text : bad) {
    parameter_set p;
    std::istringstream in(text);
    // Stays "none" when nothing is thrown, which matches neither message below and so fails the
    // check.
    std::string message = "none";
    try {
      in >> p;
    } catch (const read_exception& e) {
      message = e.message;
    }
    // Either message will do: a text such as "nan" or "1e400" may already fail as a number, before
    // its range is looked at.
    EXPECT_TRUE(message == "Invalid value for parameter 'weight'" ||
                message == "Could not read a value for parameter 'weight'")
        << text << ": " << message;
  }
}

}  // namespace

}  // namespace marlin
