// format_value_grid without a host: fields worked out by hand, every field
// of random values read back with strtod, and the table layout.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "cell/value_grid_chars.h"
#include "cell_test_support.h"

namespace marlin::ext {
namespace {

using test::kept_outputs;
namespace msg = cell_message;

// Tests the grid formatter directly, with no host, at two levels. Single values go through
// field_of, which returns one field as a plain string for comparison with hand-written text or for
// reading back as a number. Whole matrices go through format_value_grid with a kept_outputs
// object, which supplies the output and can be told to fail. The table test builds its expected
// text from field_of, so it checks order and separators and relies on the field tests for the
// digits.
std::string field_of(double x) {
  // The buffer starts uninitialised, so format_grid_value has to write all 16 units, padding
  // included.
  code_unit f[grid_field_width];
  format_grid_value(x, f);
  std::string s;
  // Units outside ASCII become '?', so a stray one shows up as a mismatch and is not cut down to
  // some valid character.
  for (code_unit c : f) s += c < 128 ? static_cast<char>(c) : '?';
  return s;
}

TEST(GridField, WorkedByHand) {
  struct row {
    double x;
    const char* field;
  };
  // These values are exact in binary, so their digits end, and the fraction closes with one zero
  // after the last nonzero digit: 3.0625 gives 3.06250. Values from 0.1 up to 1 keep exponent 0
  // and a leading zero, and negative zero prints without its sign.
  const row rows[] = {
      {1.5, " 1.50e+000      "},   {-2, "-2.0e+000       "},     {0.5, " 0.50e+000      "},
      {-0.25, "-0.250e+000     "}, {3.0625, " 3.06250e+000   "}, {0.0, " 0.0e+000       "},
      {-0.0, " 0.0e+000       "},
  };
  for (const row& r : rows) EXPECT_EQ(field_of(r.x), r.field) << r.x;
}

TEST(GridField, NamedFormsOfValuesWithoutALogarithm) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(field_of(inf), " Inf            ");
  EXPECT_EQ(field_of(-inf), "-Inf            ");
  EXPECT_EQ(field_of(std::nan("")), " NaN            ");
  // The sign of a NaN is ignored, unlike that of an infinity.
  EXPECT_EQ(field_of(-std::nan("")), " NaN            ");
}

TEST(GridField, ValuesBelowOneHaveTheLeadingDigitZero) {
  // The exponent is one higher than in usual scientific notation: 0.05 is written as about 0.5
  // times ten to the -1, not as 5 times ten to the -2.
  const std::string f = field_of(0.05);
  EXPECT_EQ(f.substr(0, 3), " 0.");
  const std::size_t e = f.find('e');
  ASSERT_NE(e, std::string::npos);
  EXPECT_EQ(f.substr(e, 5), "e-001");
  EXPECT_EQ(field_of(-0.00999).substr(0, 3), "-0.");
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Sign, digit, ".", 1 to 8 digits, "e", sign, 3 digits, spaces to 16.
bool has_field_shape(const std::string& f) {
  // The size is tested first, so the fixed positions read after it are known to exist.
  if (f.size() != grid_field_width || (f[0] != ' ' && f[0] != '-') || !is_digit(f[1]) ||
      f[2] != '.')
    return false;
  std::size_t i = 3;
  while (i < f.size() && is_digit(f[i])) ++i;
  const std::size_t digits = i - 3;
  // The bound on i + 5 comes before the exponent is read. With 8 digits the field is exactly full:
  // 3 + 8 + 5 = 16, with no padding left.
  if (digits < 1 || digits > 8 || i + 5 > f.size() || f[i] != 'e' ||
      (f[i + 1] != '+' && f[i + 1] != '-'))
    return false;
  for (std::size_t k = i + 2; k < i + 5; ++k)
    if (!is_digit(f[k])) return false;
  for (std::size_t k = i + 5; k < f.size(); ++k)
    if (f[k] != ' ') return false;
  return true;
}

// |read - x| <= 2 units of the 8th fraction digit at the printed exponent.
void expect_reads_back(double x) {
  const std::string f = field_of(x);
  // This check has to be fatal, since the lines below rely on an 'e' being present.
  ASSERT_TRUE(has_field_shape(f)) << "[" << f << "] for " << x;
  const int exponent = std::atoi(f.c_str() + f.find('e') + 1);
  // strtod skips the leading space of a positive value and stops at the padding.
  const double read = std::strtod(f.c_str(), nullptr);
  // For 1.5 the exponent is 0, so the unit is 1e-8 and the read value may be off by 2e-8.
  const double unit = std::pow(10.0, exponent - 8);
  EXPECT_LE(std::fabs(read - x), 2 * unit) << "[" << f << "] for " << x;
}

TEST(GridField, RandomValuesReadBackWithinTwoUnitsOfTheLastDigit) {
  std::mt19937_64 gen(83);
  std::uniform_real_distribution<double> power(-300, 300), sign(-1, 1);
  for (int i = 0; i < 20000; ++i) {
    // Drawing the power and not the value spreads the cases evenly over all exponents. The second
    // draw contributes only its sign.
    const double x = std::copysign(std::pow(10.0, power(gen)), sign(gen));
    expect_reads_back(x);
  }
}

TEST(GridField, EdgesOfTheRangeReadBack) {
  // Powers of ten and their close neighbours are where the exponent is easiest to get wrong.
  // Rounding 9.999999999 to 8 fraction digits would carry to 10, and the shape check allows only
  // one digit before the point.
  const double cases[] = {
      1, 10, 100, 1e5, 1e22, 1e-5, 9.999999999, 0.1, 0.3, 123456789, 1e300, 1e-300,
      9.99999999999e299, std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
      // subnormal: below 1e-316 the unit underflows and the field must read back exactly
      1e-310, 4.9e-322, std::numeric_limits<double>::denorm_min()};
  for (double x : cases) {
    expect_reads_back(x);
    expect_reads_back(-x);
  }
}

TEST(ValueGrid, RowsOfTabSeparatedFieldsEndingInLineFeeds) {
  const double values[] = {1, 4, 2, 5, 3, 6};  // 2x3, column-major: rows 1 2 3 / 4 5 6
  kept_outputs out;
  const cell_result r = format_value_grid<code_unit>(values, 2, 3, out);
  ASSERT_EQ(r.error, nullptr);
  EXPECT_EQ(r.output.cls, class_id::text);
  EXPECT_EQ(r.output.dims, (std::vector<std::size_t>{1, 102}));
  const test::units text = test::units_of(r.output);
  std::string expected;
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}) {
    expected += field_of(v);
    // The values double as positions: 3 and 6 are the last in their rows, so a line feed follows
    // them.
    expected += v == 3.0 || v == 6.0 ? '\n' : '\t';
  }
  EXPECT_EQ(test::shown(text), test::shown(test::units(expected.begin(), expected.end())));
}

TEST(ValueGrid, EmptyMatrices) {
  struct row {
    std::size_t rows, columns;
    std::vector<std::size_t> dims;
  };
  const row rows[] = {{0, 0, {0, 0}}, {0, 3, {1, 0}}, {4, 0, {1, 0}}};
  for (const row& r : rows) {
    kept_outputs out;
    out.no_data = true;  // nothing is written
    // The null input must not be read either.
    const cell_result res = format_value_grid<code_unit>(nullptr, r.rows, r.columns, out);
    ASSERT_EQ(res.error, nullptr);
    EXPECT_EQ(res.output.dims, r.dims);
  }
}

TEST(ValueGrid, OutputFailuresAndSizesThatCannotExist) {
  const double one[] = {1};
  kept_outputs failing, no_data, counting;
  failing.fail_creation = true;
  no_data.no_data = true;
  EXPECT_STREQ(format_value_grid<code_unit>(one, 1, 1, failing).error, msg::output_creation);
  EXPECT_STREQ(format_value_grid<code_unit>(one, 1, 1, no_data).error, msg::output_pointer);
  // 17 units for each of max / 16 values exceed what size_t can hold, and a wrapped product would
  // look like a smaller, possible size. In the second call rows times columns already overflows.
  const std::size_t huge = std::numeric_limits<std::size_t>::max() / 16;
  EXPECT_STREQ(format_value_grid<code_unit>(one, huge, 1, counting).error, msg::output_creation);
  EXPECT_STREQ(format_value_grid<code_unit>(one, huge, huge, counting).error, msg::output_creation);
  // Such sizes are refused before any output is requested.
  EXPECT_EQ(counting.created, 0u);
}

TEST(ValueGrid, ByteUnitsMatchSixteenBitUnits) {
  const double values[] = {-1.25e-7, 0, 6.02214076e23, std::nan("")};
  kept_outputs wide, narrow;
  const cell_result w = format_value_grid<code_unit>(values, 2, 2, wide);
  const cell_result n = format_value_grid<char>(values, 2, 2, narrow);
  ASSERT_EQ(w.error, nullptr);
  ASSERT_EQ(n.error, nullptr);
  const char* bytes = n.output.as<char>();
  // Each byte is widened to one unit, so the two outputs must agree in length and in every
  // character.
  EXPECT_EQ(test::units_of(w.output), test::units(bytes, bytes + n.output.numel()));
}

}  // namespace
}  // namespace marlin::ext
