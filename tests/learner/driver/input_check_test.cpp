/*
 * Checks how a character offset in the input is turned into a line number and text, and which
 * first lines count as a CSV header.
 */
#include "driver/input_check.h"

#include <gtest/gtest.h>

#include <string>

namespace marlin {

namespace {

TEST(input_check, LineBeforeSkipsTheBlanksAfterTheStop) {
  const std::string text = "@parameters\r\nC one\r\n\n  \nnext\n";
  const std::size_t after_one = text.find("one") + 3;
  for (const std::size_t stop : {after_one, after_one + 2, text.find("next")}) {
    const input_line line = line_before(text, stop);
    EXPECT_EQ(line.number, 2) << stop;
    EXPECT_EQ(line.text, "C one") << stop;
  }
  EXPECT_EQ(line_before(text, 0).number, 1);
  EXPECT_EQ(line_before(text, text.size()).text, "next");
  // An offset past the end is accepted and gives the last line with text, 5.
  EXPECT_EQ(line_before(text, text.size() + 10).number, 5);
}

TEST(input_check, LineAtNamesTheLineOfTheCharacter) {
  const std::string text = "a\n\nb c\n";
  EXPECT_EQ(line_at(text, 0).number, 1);
  // Offset 2 is the line break of the empty line and belongs to the line it ends.
  EXPECT_EQ(line_at(text, 2).number, 2);
  EXPECT_EQ(line_at(text, 2).text, "");
  EXPECT_EQ(line_at(text, 5).number, 3);
  EXPECT_EQ(line_at(text, 5).text, "b c");
}

TEST(input_check, CsvHeaders) {
  struct row {
    const char* line;
    bool header;
  };
  // A header needs a separator and at least one field that is no number; "delimiter ," is still
  // refused.
  const row rows[] = {
      {"age,weight,class", true},
      {"x1; x2; label", true},
      {"id\tvalue", true},
      {"1,2,1", false},
      {"1.5e3;-2;+1", false},
      {"delimiter ,", false},
      {"format xy", false},
      {"age weight class", false},
      {"1,2,label", true},
      {"", false},
      {"word", false},
  };
  for (const row& r : rows) EXPECT_EQ(looks_like_csv_header(r.line), r.header) << r.line;
}

}  // namespace

}  // namespace marlin
