/*
 * Checks the text that operator<< makes of an example_format or an example_set, mostly by
 * comparing whole outputs. Sets are built from text by read_set or directly by sparse and dense
 * adds, and then flagged with set_has_y and set_has_alphas to bring out targets and multipliers.
 * The helper written captures the result at a chosen precision. Several tests feed the text back
 * through the reader, so both sides have to agree on separators, item numbers and empty examples.
 * The last test covers exact_text, whose result must lead back to the same double through
 * parse_number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "example_test_util.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"

namespace marlin {

namespace {

using example_test::dense_row;
using example_test::indices;
using example_test::read_set;

std::string written(example_set& set, int precision = 6) {
  std::ostringstream out;
  out.precision(precision);
  out << set;
  return out.str();
}

// Leads each expected set text below. The reader accepts it too, since written text is read back
// with this line in place.
const std::string header = "# svm example set\n";

TEST(ExampleWriter, FormatTextForm) {
  struct format_case {
    example_format format;
    std::string text;
  };
  // The initialisers give sparse, where_x, where_y, where_alpha and delimiter. Columns appear in
  // order of increasing position and a 0 leaves its letter out, so x 2, y 0, alpha 1 gives ax.
  // Gaps do not show: 1, 4, 5 still gives xya.
  const std::vector<format_case> cases = {
      {example_format{}, "yx"},
      {example_format{1, 2, 1, 0, ' '}, "sparse"},
      {example_format{0, 1, 2, 3, ' '}, "xya"},
      {example_format{0, 2, 0, 1, ' '}, "ax"},
      {example_format{0, 1, 4, 5, ' '}, "xya"},
      {example_format{0, 3, 1, 2, ' '}, "yax"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    out << c.format;
    EXPECT_EQ(out.str(), c.text);
  }
}

TEST(ExampleWriter, PredictedDenseSetGainsTheTargetAfterItsAttributes) {
  auto set = read_set("format x\n1 2\n0 3\n");
  // The text supplied attributes alone, so the targets are set by hand, and set_has_y announces
  // values for a column that the format lacks.
  set->set_y(0, 1);
  set->set_y(1, -1);
  set->set_has_y();
  EXPECT_EQ(written(*set), header +
                               "dimension 2\n"
                               "number 2\n"
                               "b 0\n"
                               "format xy\n"
                               "1 2 1\n"
                               "0 3 -1\n");
  // With two attributes the new position is 4, larger than that of x, which puts y behind them. No
  // alpha column appears, because set_has_alphas was not called.
  EXPECT_EQ(set->get_format().where_y, 4);  // stored in the set
  EXPECT_EQ(set->get_format().where_alpha, 0);
}

TEST(ExampleWriter, TrainedDenseSetGainsTheMultiplierLast) {
  auto set = read_set("dimension 2\n1 0 2.5\n-1 4 0\n");
  set->set_alpha(0, 0.5);
  // The flag brings out the column for the whole set. The second example still gets its 0, since a
  // dense line needs a field for each column; sparse lines leave a zero multiplier out.
  set->set_has_alphas();
  set->set_b(-1.25);
  EXPECT_EQ(written(*set), header +
                               "dimension 2\n"
                               "number 2\n"
                               "b -1.25\n"
                               "format yxa\n"
                               "1 0 2.5 0.5\n"
                               "-1 4 0 0\n");
  EXPECT_EQ(set->get_format().where_alpha, 5);
}

TEST(ExampleWriter, DelimiterLineAndSeparators) {
  auto set = read_set("delimiter ';'\ndimension 2\n1;2;3\n");
  // The delimiter line comes ahead of the format and the examples that use it. For a space, as in
  // the tests above, the line is left out.
  EXPECT_EQ(written(*set), header +
                               "dimension 2\n"
                               "number 1\n"
                               "b 0\n"
                               "delimiter ';'\n"
                               "format yx\n"
                               "1;2;3\n");
}

TEST(ExampleWriter, TargetAndMultiplierPositionsAreWrittenEvenWithoutValues) {
  auto set = read_set("format axy\ndimension 1\n0.5 7 1\n");
  // The columns come from the format line here, not from the flags. Clearing both flags must not
  // drop them, or axy would no longer describe the fields.
  set->clear_has_y();
  set->clear_has_alphas();
  EXPECT_EQ(written(*set), header + "dimension 1\nnumber 1\nb 0\nformat axy\n0.5 7 1\n");
}

TEST(ExampleWriter, DenseLineNeverBeginsWithTheDelimiter) {
  // Format xy with a single field leaves nothing for x, so the dimension is 0 and 7 is the target.
  // Putting a separator ahead of the target regardless would give ,7 with an extra empty field.
  auto set = read_set("delimiter ','\nformat xy\n7\n");
  ASSERT_EQ(set->dim(), 0);
  const std::string text = written(*set);
  EXPECT_EQ(text, header + "dimension 0\nnumber 1\nb 0\ndelimiter ','\nformat xy\n7\n");
  auto back = read_set(text);
  ASSERT_EQ(back->size(), 1);
  EXPECT_EQ(back->get_y(0), 7);
}

TEST(ExampleWriter, SparseLinesCarryTargetsAndNonZeroMultipliers) {
  example_set set;
  example_format f;
  f.sparse = 1;
  set.set_format(f);
  set.set_dim(3);
  // Stored indices count from 0, while the text counts from 1: {1.5, 2} is written as 3:1.5.
  const svm_attribute first[] = {{2, 0}, {1.5, 2}};
  const svm_attribute second[] = {{4, 1}};
  set.add_example_sparse(2, first, -1, 0.25);
  set.add_example_sparse(1, second, 1, 0);
  set.set_has_y();
  set.set_has_alphas();
  // Targets and multipliers follow the attributes with y: and a: tags. The second example has
  // alpha 0, the value that a missing tag stands for, so no a:0 is written.
  EXPECT_EQ(written(set), header +
                              "dimension 3\n"
                              "number 2\n"
                              "b 0\n"
                              "format sparse\n"
                              "1:2 3:1.5 y:-1 a:0.25\n"
                              "2:4 y:1\n");
  // With both flags cleared the sparse tags vanish, whereas dense columns named by the format
  // stay.
  set.clear_has_y();
  set.clear_has_alphas();
  EXPECT_EQ(written(set), header + "dimension 3\nnumber 2\nb 0\nformat sparse\n1:2 3:1.5\n2:4\n");
}

TEST(ExampleWriter, SparseExampleWithoutAttributesStillReadsBack) {
  struct empty_case {
    int has_y;
    int has_alphas;
    double alpha;
    std::string line;
  };
  // The item 1:0 fills a line that would otherwise be blank. The fourth case needs it despite
  // has_alphas, because a multiplier of 0 writes no tag.
  const std::vector<empty_case> cases = {
      {1, 0, 0, "y:-1"},
      {0, 1, 0.5, "a:0.5"},
      {1, 1, 0.5, "y:-1 a:0.5"},
      {0, 1, 0, "1:0"},
      {0, 0, 0, "1:0"},
  };
  for (const auto& c : cases) {
    example_set set;
    example_format f;
    f.sparse = 1;
    set.set_format(f);
    set.set_dim(2);
    set.add_example_sparse(0, nullptr, -1, c.alpha);
    if (c.has_y) set.set_has_y();
    if (c.has_alphas) set.set_has_alphas();
    const std::string text = written(set);
    EXPECT_EQ(text, header + "dimension 2\nnumber 1\nb 0\nformat sparse\n" + c.line + "\n");
    auto back = read_set(text);
    ASSERT_EQ(back->size(), 1) << c.line;
    // Reading drops the zero of 1:0, so the example comes back without attributes. The dimension
    // of 2 comes from its own line, not from the highest item.
    EXPECT_EQ(back->get_example(0).length, 0) << c.line;
    EXPECT_EQ(back->dim(), 2);
    EXPECT_EQ(back->get_alpha(0), c.alpha);
  }
}

TEST(ExampleWriter, ScaledValuesAreMappedBackMultipliersAreNot) {
  // Column 0 is 1,2,3; column 1 is constant and so removed by scaling.
  auto set = read_set("dimension 2\nformat yxa\n1 1 5 0.5\n2 2 5 0\n6 3 5 0\n");
  set->scale(1);
  // The constant column has no stored entry after scaling, hence length 1. Its 5 is not recovered
  // and is written as 0, while column 0 and the targets return to 1, 2, 3 and 1, 2, 6.
  ASSERT_EQ(set->get_example(0).length, 1);
  EXPECT_EQ(written(*set), header +
                               "dimension 2\n"
                               "number 3\n"
                               "b 0\n"
                               "format yxa\n"
                               "1 1 0 0.5\n"
                               "2 2 0 0\n"
                               "6 3 0 0\n");
}

TEST(ExampleWriter, SparseValuesAreMappedWithTheirOwnPosition) {
  example_set set;
  example_format f;
  f.sparse = 1;
  set.set_format(f);
  set.set_dim(2);
  const svm_attribute atts[] = {{0.5, 0}, {-1, 1}};
  set.add_example_sparse(2, atts, 2, 0.75);
  set.set_has_y();
  set.set_has_alphas();
  // Position 0: 10 + 2v; position 1: zero deviation, so v + 3; target 1 + 4y.
  const double exp[] = {10, 3, 1};
  // Both arrays hold dim + 1 entries, the last for the target. Stored 0.5 becomes 10 + 2 * 0.5 =
  // 11, -1 becomes -1 + 3 = 2, and target 2 becomes 1 + 4 * 2 = 9; alpha 0.75 is written as it is.
  const double var[] = {2, 0, 4};
  set.set_scaling(exp, var);
  EXPECT_EQ(written(set), header + "dimension 2\nnumber 1\nb 0\nformat sparse\n1:11 2:2 y:9 a:0.75\n");
}

TEST(ExampleWriter, PrecisionIsTheStreamsCappedAtFifteen) {
  example_set set;
  set.set_dim(1);
  // The order is attribute, target, alpha, so 0.1 is the target and leads the written line under
  // format yx.
  const double v[] = {3.14159265358979, 0.1, 0};
  set.add_example(v);
  set.set_has_y();
  set.set_b(1.0 / 3);
  std::ostringstream out;
  out.precision(17);
  out << set;
  // At 17 digits 0.1 would read 0.10000000000000001; the cap at 15 keeps it short.
  EXPECT_EQ(out.str(), header + "dimension 1\nnumber 1\nb 0.333333333333333\nformat yx\n0.1 3.14159265358979\n");
  EXPECT_EQ(out.precision(), 17);  // the caller's setting is restored
  EXPECT_EQ(written(set, 3), header + "dimension 1\nnumber 1\nb 0.333\nformat yx\n0.1 3.14\n");
  EXPECT_EQ(written(set, 8), header + "dimension 1\nnumber 1\nb 0.33333333\nformat yx\n0.1 3.1415927\n");
}

TEST(ExampleWriter, GeneralNotationEvenOnAFixedStream) {
  example_set set;
  set.set_dim(1);
  const double v[] = {1e-7, 2500000, 0};
  set.add_example(v);
  set.set_has_y();
  std::ostringstream out;
  out.precision(6);
  out << std::fixed;
  out << set;
  // In fixed notation with six decimals 1e-7 would become 0.000000 and be lost on reading back.
  // The writer therefore has to lift the flag for its own numbers and put it back afterwards.
  EXPECT_EQ(out.str(), header + "dimension 1\nnumber 1\nb 0\nformat yx\n2.5e+06 1e-07\n");
  EXPECT_TRUE(out.flags() & std::ios::fixed);
}

TEST(ExampleWriter, WrittenSetsReadBackTheSame) {
  const std::vector<std::string> inputs = {
      "format sparse\n3:1.5 1:2 y:-1\n2:0.25 y:1 a:3\n",
      "delimiter ','\nformat axy\ndimension 3\n0.5,1,0,2,1\n0,0,0,0,-1\n",
      "1 0.5 0 2\n-1 1 1 1\n",
  };
  for (const auto& text : inputs) {
    auto first = read_set(text);
    // Fifteen digits, the writer's cap, lose nothing of these short decimals. The second set is
    // compared with the first value by value, and its text must equal this one, so that repeated
    // saving does not drift.
    const std::string once = written(*first, 15);
    auto second = read_set(once);
    ASSERT_EQ(second->size(), first->size()) << text;
    EXPECT_EQ(second->dim(), first->dim()) << text;
    EXPECT_EQ(second->has_y(), first->has_y()) << text;
    EXPECT_EQ(second->has_alphas(), first->has_alphas()) << text;
    for (int i = 0; i < first->size(); ++i) {
      EXPECT_EQ(dense_row(*second, i), dense_row(*first, i)) << text;
      EXPECT_EQ(indices(*second, i), indices(*first, i)) << text;
      EXPECT_EQ(second->get_y(i), first->get_y(i)) << text;
      EXPECT_EQ(second->get_alpha(i), first->get_alpha(i)) << text;
    }
    EXPECT_EQ(written(*second, 15), once) << text;
  }
}

}  // namespace

namespace {

// Every number of a set is written as the stream itself writes a double,
// whatever its value, the stream's precision and flags.
TEST(ExampleWriter, NumbersAreWrittenAsTheStreamWritesThem) {
  // Chosen around the borders of number formatting: negative zero, denormal numbers, values where
  // general notation switches to an exponent, infinities and NaN.
  const std::vector<double> values = {0.1,
                                      -0.0,
                                      1e-5,
                                      123456.789012345678,
                                      1e300,
                                      -2.5e-310,
                                      4.9406564584124654e-324,
                                      1.0 / 3,
                                      100000,
                                      1e15,
                                      1e16,
                                      -7.0,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      std::numeric_limits<double>::quiet_NaN(),
                                      -std::numeric_limits<double>::quiet_NaN()};
  struct stream_case {
    int precision;
    std::ios::fmtflags flags;
  };
  // Precision 17 has to be cut to 15, and 0 counts as 1 in general notation. The last three cases
  // change sign, letter case and trailing zeros.
  const std::vector<stream_case> cases = {{17, {}}, {15, {}}, {6, {}}, {1, {}}, {0, {}},
                                          {15, std::ios::showpos}, {15, std::ios::uppercase},
                                          {15, std::ios::showpoint}};
  for (const stream_case& c : cases) {
    SCOPED_TRACE("precision " + std::to_string(c.precision));
    example_set set;
    set.set_dim(1);
    for (const double v : values) {
      const double row[3] = {v, 2, 0};
      set.add_example(row);
    }
    set.set_has_y();
    std::ostringstream out;
    out.precision(c.precision);
    out.flags(c.flags);
    out << set;
    std::ostringstream want;
    want.precision(std::min(c.precision, 15));
    want.flags(c.flags);
    // Builds the expected rows with plain streams of the same settings. The test v == 0 also holds
    // for -0.0, and the 0 of an unstored attribute is bare text, without the plus sign or trailing
    // zeros that showpos and showpoint give other numbers.
    for (const double v : values) {
      std::ostringstream number;
      number.precision(want.precision());
      number.flags(c.flags);
      number << v;
      std::ostringstream target;
      target.precision(want.precision());
      target.flags(c.flags);
      target << 2.0;
      // The target comes first; a zero attribute is not stored and reads "0".
      want << target.str() << ' ' << (v == 0 ? "0" : number.str()) << '\n';
    }
    const std::string text = out.str();
    // The example lines are taken from the end of the text, since the lines before them hold other
    // content. The size check keeps the unsigned subtraction from wrapping when the output is too
    // short.
    ASSERT_GE(text.size(), want.str().size());
    EXPECT_EQ(text.substr(text.size() - want.str().size()), want.str());
  }
}

}  // namespace

namespace {

// A class label must read back as the very double it was, whatever digits
// it needs; short labels keep their short text.
TEST(ExactText, ReadsBackAsTheSameDoubleAndStaysShortWhereItCan) {
  struct row {
    double v;
    const char* text;  // nullptr: only the round trip is checked
  };
  // The digit-by-digit sums of parse_number can differ from a correctly rounded reading, so
  // exact_text has to suit that parser. For values like 0.1 + 0.2 the digits it picks are left
  // open.
  const row rows[] = {{2, "2"},
                      {-3, "-3"},
                      {2.5, "2.5"},
                      {0.1, "0.1"},
                      {-7.5e-9, nullptr},
                      {0.1 + 0.2, nullptr},
                      {123456789.25, "123456789.25"},
                      {0.25, "0.25"},
                      {1e-20, "1e-20"},
                      {1e300, "1e+300"}};
  for (const row& r : rows) {
    const std::string t = exact_text(r.v);
    EXPECT_EQ(parse_number(t), r.v) << t;
    if (r.text) {
      EXPECT_EQ(t, r.text);
    }
  }
  // Numbers the reader cannot take back are still written.
  EXPECT_EQ(exact_text(-std::numeric_limits<double>::max()), "-1.7976931348623157e+308");
  EXPECT_EQ(exact_text(std::numeric_limits<double>::infinity()), "inf");
  // Labels as typed: up to 10 digits, a point anywhere. Whatever double
  // the reader made of them, its text reads back as that double.
  std::uint64_t s = 7;
  // The fixed seed gives the same 20000 texts in each run. High bits are used because the low bits
  // of such a sequence repeat after short periods; the result lies between 0 and n - 1.
  const auto draw = [&s](int n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
  };
  for (int k = 0; k < 20000; ++k) {
    std::string typed = draw(2) ? "-" : "";
    const int digits = 1 + draw(10);
    // Ranges from 0 to digits, and both ends yield no decimal point: 0 is excluded by d > 0, and
    // the loop ends before d reaches digits. With 4 digits and point 1 the text has the form
    // 1.234.
    const int point = draw(digits + 1);
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) typed += '.';
      typed += static_cast<char>('0' + draw(10));
    }
    const double v = parse_number(typed);
    const std::string t = exact_text(v);
    ASSERT_EQ(parse_number(t), v) << typed << " written as " << t;
  }
}

}  // namespace

}  // namespace marlin
