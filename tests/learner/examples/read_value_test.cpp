/*
 * Checks how read_value cuts one field at a time from a stream: what it skips before a field, what
 * ends the field and what stays unread. Each test calls it repeatedly on one string stream, so the
 * place where one call stops is where the next begins, and peek shows that place directly.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "examples/example_set.h"
#include "examples/read_value.h"

namespace marlin {

namespace {

struct value_case {
  std::string input;
  char delimiter;
  // A field with nothing in it reads as "0", which keeps it apart from the end: "a;b;;" gives "a",
  // "b", "0" and then "".
  std::vector<std::string> fields;  // then "" at the end of input
};

TEST(ReadValue, SplitsFieldsOnWhiteSpaceAndDelimiter) {
  const std::vector<value_case> cases = {
      {"  \n 12 34", ' ', {"12", "34"}},
      {"\t1\r\n\f2\n", ' ', {"1", "2"}},
      {"1,,3", ',', {"1", "0", "3"}},
      // The space ends "1", then the comma opens an empty field.
      {"1 ,2", ',', {"1", "0", "2"}},
      {"1, 2", ',', {"1", "2"}},
      {",", ',', {"0"}},
      {"a;b;;", ';', {"a", "b", "0"}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    for (const auto& expected : c.fields) EXPECT_EQ(read_value(in, c.delimiter), expected) << c.input;
    EXPECT_EQ(read_value(in, c.delimiter), "") << c.input;
  }
}

TEST(ReadValue, LeavesALineFeedThatEndsTheField) {
  std::istringstream in("abc\ndef");
  EXPECT_EQ(read_value(in, ' '), "abc");
  EXPECT_EQ(in.peek(), '\n');
}

TEST(ReadValue, ConsumesTheOneCharacterThatEndsTheField) {
  std::istringstream in("a;b c  d");
  EXPECT_EQ(read_value(in, ';'), "a");
  EXPECT_EQ(in.peek(), 'b');
  EXPECT_EQ(read_value(in, ';'), "b");
  EXPECT_EQ(in.peek(), 'c');
  // Two spaces follow the c. The first ends the field and is consumed, so peek sees the second.
  EXPECT_EQ(read_value(in, ';'), "c");
  EXPECT_EQ(in.peek(), ' ');
}

TEST(ReadValue, ReadsLongFieldsWhole) {
  const std::string longword(25000, 'q');
  std::istringstream in(longword + " next");
  EXPECT_EQ(read_value(in, ' '), longword);
  EXPECT_EQ(read_value(in, ' '), "next");
}

}  // namespace

}  // namespace marlin
