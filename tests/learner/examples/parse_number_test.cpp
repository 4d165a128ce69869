/*
 * Pins down parse_number to the exact double: the forms it accepts, the value each gives and the
 * texts it refuses with no_number_exception. Where the parser's arithmetic differs from a literal,
 * the expected value repeats that arithmetic. Text is passed whole or as a pointer with a length.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"
#include "learner/support/expect_throw_message.h"

namespace marlin {

namespace {

struct number_case {
  std::string text;
  double expected;
};

TEST(ParseNumber, ReadsSignDigitsDecimalPointAndExponent) {
  // A comma serves as decimal point, and missing digits count as 0, so an empty text, a lone sign
  // or a lone e gives 0, and 1e gives 1.
  const std::vector<number_case> cases = {
      {"1,5", 1.5},
      {"2e3", 2000},
      {"2E3", 2000},
      {"-.5", -0.5},
      {"+7", 7},
      {"", 0},
      {"+", 0},
      {".", 0},
      {"e", 0},
      {"1e", 1},
      {"-2.5E+1", -25},
      {"4e-2", 4 * 1e-2},
      {"12", 12},
      // Fraction digits are added one at a time with a falling factor.
      {"0.3", 0 + 3 * 0.1},
      {"1.23", (1.0 + 2 * 0.1) + 3 * (0.1 * 0.1)},
      {"-0", -0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_number(c.text), c.expected) << "'" << c.text << "'";
  }
}

TEST(ParseNumber, DigitOrderDiffersFromCorrectRounding) {
  // 3 * 0.1 is one ulp above the double nearest to 0.3.
  EXPECT_NE(parse_number("0.3"), 0.3);
  EXPECT_EQ(parse_number("0.3"), 0.30000000000000004);
}

TEST(ParseNumber, RejectsTrailingCharacters) {
  for (const std::string text : {"12a", "1.5.2", "--1", " 1", "1 ", "1e5x", "0x10", "y"}) {
    EXPECT_THROW(parse_number(text), no_number_exception) << "'" << text << "'";
  }
}

TEST(ParseNumber, RejectionCarriesAnEmptyMessage) {
  EXPECT_THROW_MESSAGE(parse_number("abc"), no_number_exception, "");
}

TEST(ParseNumber, OverflowToInfinityIsNoNumber) {
  // The third exponent is too long for a 64-bit integer, and the last text overflows by its digits
  // alone, without an exponent.
  const std::vector<std::string> texts = {"1e999", "-2e400", "5e99999999999999999999", std::string(400, '9')};
  for (const auto& text : texts) {
    EXPECT_THROW(parse_number(text), no_number_exception) << text.substr(0, 20);
  }
  EXPECT_EQ(parse_number("1e-999"), 0.0);
  EXPECT_EQ(parse_number("0e999"), 0.0);  // zero stays zero, not NaN
  EXPECT_EQ(parse_number("1e308"), 1 * 1e308);
}

TEST(ParseNumber, LengthBoundsTheText) {
  const char text[] = "125xyz";
  // Length 2 stops before the 5 and gives 12; length 4 takes in the x and fails.
  EXPECT_EQ(parse_number(text, 2), 12);
  EXPECT_EQ(parse_number(text, 0), 0);
  EXPECT_THROW(parse_number(text, 4), no_number_exception);
}

}  // namespace

}  // namespace marlin
