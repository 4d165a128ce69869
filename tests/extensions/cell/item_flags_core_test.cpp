// blank_flags and unit_flags on element records, without a host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cell/item_blank_flags.h"
#include "cell/item_unit_flags.h"
#include "cell_test_support.h"

namespace marlin::ext {
namespace {

using test::absent;
using test::holding;
using test::kept_outputs;
namespace msg = cell_message;

// Runs blank_flags and unit_flags on hand-made element records and compares the flags, class,
// extents and error of each result. Records point into vectors held by the test, and a result's
// output points into a block owned by its kept_outputs, so both must stay alive until the flags
// are read. class_filter_from_name is checked on its own, while the unit_flags tests pass class
// ids directly, with class_id::unknown meaning any class. The finite test is likewise a plain
// argument, either no_test or finite_only.
const double inf = std::numeric_limits<double>::infinity();

// Null data gives an empty vector, so a failed result can't match a non-empty expectation.
std::vector<int> flags_of(const cell_result& r) {
  const auto* p = r.output.as<std::uint8_t>();
  return p == nullptr ? std::vector<int>{} : std::vector<int>(p, p + r.output.numel());
}

// Copies the bits, since a cast would convert the integer's value and could never produce a chosen
// NaN pattern.
double with_bits(std::uint64_t b) {
  double v = 0;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

const finite_test no_test{};
// The three values are the patterns to reject; the NaN comes from the same std::nan("") call that
// the rows below use for the host's NaN.
const finite_test finite_only = finite_test_against(inf, -inf, std::nan(""));

TEST(BlankFlags, EmptyArraysAndMissingArraysAreBlank) {
  // A record carries an element count but no extents, so zeros(0,3) is just another empty vector
  // here.
  const std::vector<double> none, five{5}, zero_by_three;
  const test::units one_char = test::to_units(u"a");
  const std::vector<cell_item> items = {
      holding(class_id::float64, none),             // []
      test::text_item(one_char),                    // 'a'
      cell_item{true, class_id::cell, 0, nullptr},  // {}
      holding(class_id::float64, zero_by_three),    // zeros(0,3)
      holding(class_id::float64, five),             // 5
      absent(),
  };
  const cell_records cell({2, 3}, items);
  kept_outputs out;
  const cell_result r = blank_flags(cell, out);
  ASSERT_EQ(r.error, nullptr);
  EXPECT_EQ(r.output.cls, class_id::logical);
  EXPECT_EQ(r.output.dims, (std::vector<std::size_t>{2, 3}));
  EXPECT_EQ(flags_of(r), (std::vector<int>{1, 0, 1, 1, 0, 1}));
}

TEST(BlankFlags, EmptyCellGivesEmptyFlagsOfItsShape) {
  const std::vector<cell_item> items;
  const cell_records cell({0, 4}, items);
  // The second pass returns null output data, which must not be an error because a 0x4 result has
  // no flag to write.
  for (bool no_data : {false, true}) {
    kept_outputs out;
    out.no_data = no_data;  // an empty output needs no data
    for (const cell_result& r :
         {blank_flags(cell, out), unit_flags(cell, class_id::unknown, finite_only, out)}) {
      ASSERT_EQ(r.error, nullptr);
      EXPECT_EQ(r.output.dims, (std::vector<std::size_t>{0, 4}));
      EXPECT_EQ(r.output.cls, class_id::logical);
    }
  }
}

TEST(BlankFlags, OutputFailures) {
  // The cell needs at least one element, since null data is accepted for an empty output.
  const std::vector<cell_item> items = {absent(), absent()};
  const cell_records cell({1, 2}, items);
  kept_outputs failing, no_data;
  failing.fail_creation = true;
  no_data.no_data = true;
  // A view of unknown class means that creation failed, while one with its class but null data
  // means that the pointer is bad; each has its own message.
  EXPECT_STREQ(blank_flags(cell, failing).error, msg::output_creation);
  EXPECT_STREQ(blank_flags(cell, no_data).error, msg::output_pointer);
  EXPECT_STREQ(unit_flags(cell, class_id::unknown, no_test, failing).error, msg::output_creation);
  EXPECT_STREQ(unit_flags(cell, class_id::unknown, no_test, no_data).error, msg::output_pointer);
}

TEST(ClassFilter, NamesAsTheirLeadingCharactersRead) {
  struct row {
    const char* name;
    class_id expected;
  };
  // Few characters decide: "lxyz" reads as logical, "int1" as int16 and "uint3xx" as uint32, while
  // "int2" fits no integer class. Length counts too: "dxxxxxx" with seven characters is accepted,
  // but "doubles!" with eight and "dbl" with three are not. Case matters, so "Double" is unknown.
  const row rows[] = {
      {"logical", class_id::logical},  {"lxyz", class_id::logical},
      {"char", class_id::text},        {"cell", class_id::text},
      {"double", class_id::float64},   {"dxxxxxx", class_id::float64},
      {"single", class_id::float32},   {"struct", class_id::float32},
      {"int8", class_id::int8},        {"uint8", class_id::uint8},
      {"int16", class_id::int16},      {"uint16", class_id::uint16},
      {"int32", class_id::int32},      {"uint32", class_id::uint32},
      {"int64", class_id::int64},      {"uint64", class_id::uint64},
      {"int1", class_id::int16},       {"uint3xx", class_id::uint32},
      {"int2", class_id::unknown},     {"integer", class_id::unknown},
      {"uintx", class_id::unknown},    {"unsigned", class_id::unknown},
      {"dbl", class_id::unknown},      {"doubles", class_id::float64},
      {"doubles!", class_id::unknown},  // eight characters
      {"", class_id::unknown},         {"xdouble", class_id::unknown},
      {"Double", class_id::unknown},   {"function", class_id::unknown},
  };
  for (const row& r : rows)
    EXPECT_EQ(class_filter_from_name(r.name), r.expected) << '"' << r.name << '"';
}

TEST(UnitFlags, OneElementOfTheNamedClass) {
  const std::vector<double> five{5}, pair{1, 2};
  const test::units x = test::to_units(u"x");
  const std::vector<std::uint8_t> yes{1};
  const std::vector<cell_item> items = {holding(class_id::float64, five),
                                        holding(class_id::float64, pair), test::text_item(x),
                                        holding(class_id::logical, yes)};
  const cell_records cell({1, 4}, items);
  struct row {
    class_id filter;
    std::vector<int> expected;
  };
  // The pair is never flagged because it has two elements, even when float64 is asked for. A
  // filter that no element matches, such as int16, gives all zeros and no error.
  const row rows[] = {{class_id::float64, {1, 0, 0, 0}},
                      {class_id::text, {0, 0, 1, 0}},
                      {class_id::unknown, {1, 0, 1, 1}},
                      {class_id::int16, {0, 0, 0, 0}}};
  for (const row& r : rows) {
    kept_outputs out;
    const cell_result res = unit_flags(cell, r.filter, no_test, out);
    ASSERT_EQ(res.error, nullptr);
    EXPECT_EQ(flags_of(res), r.expected) << static_cast<int>(r.filter);
  }
}

TEST(UnitFlags, FiniteTestComparesBitPatterns) {
  const double host_nan = std::nan("");
  // The pattern is read at run time, so the rows derived from it differ from the host's NaN by
  // known bits whatever that pattern is.
  const std::uint64_t nan_bits = [&] {
    std::uint64_t b = 0;
    std::memcpy(&b, &host_nan, sizeof b);
    return b;
  }();
  // Exactly one of d, f and i is filled in each row, and that one decides the class of the record.
  struct row {
    const char* what;
    std::vector<double> d;
    std::vector<float> f;
    std::vector<std::int32_t> i;
    int expected;
  };
  // Both altered NaNs expect 1, because only an exact match with a rejected pattern counts as not
  // finite. Singles are widened to double first, and the single NaN row relies on the widened
  // value having the host's pattern.
  const row rows[] = {
      {"+inf", {inf}, {}, {}, 0},
      {"-inf", {-inf}, {}, {}, 0},
      {"7", {7}, {}, {}, 1},
      {"host NaN", {host_nan}, {}, {}, 0},
      {"NaN with the sign set", {with_bits(nan_bits | (std::uint64_t{1} << 63))}, {}, {}, 1},
      {"NaN with a payload", {with_bits(nan_bits | 1)}, {}, {}, 1},
      {"largest double", {std::numeric_limits<double>::max()}, {}, {}, 1},
      {"single +inf", {}, {std::numeric_limits<float>::infinity()}, {}, 0},
      {"single -inf", {}, {-std::numeric_limits<float>::infinity()}, {}, 0},
      {"single NaN", {}, {std::nanf("")}, {}, 0},
      {"single 2.5", {}, {2.5f}, {}, 1},
      {"int32", {}, {}, {-7}, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const cell_item e = !r.d.empty()   ? holding(class_id::float64, r.d)
                        : !r.f.empty() ? holding(class_id::float32, r.f)
                                       : holding(class_id::int32, r.i);
    // The record points into the row's own vector, which outlives this loop step.
    const std::vector<cell_item> items = {e};
    const cell_records cell({1, 1}, items);
    kept_outputs out;
    const cell_result tested = unit_flags(cell, class_id::unknown, finite_only, out);
    ASSERT_EQ(tested.error, nullptr);
    EXPECT_EQ(flags_of(tested), std::vector<int>{r.expected});
    // Without the test the same record must give 1, which shows that a 0 above comes from the
    // finite test and not from class or count.
    const cell_result untested = unit_flags(cell, class_id::unknown, no_test, out);
    EXPECT_EQ(flags_of(untested), std::vector<int>{1});
  }
}

TEST(UnitFlags, LogicalScalarPassesTheFiniteTest) {
  const std::vector<std::uint8_t> yes{1};
  // The missing array checks that an element without any value stays 0 when the finite test is on.
  const std::vector<cell_item> ok = {holding(class_id::logical, yes), absent()};
  kept_outputs out;
  EXPECT_EQ(flags_of(unit_flags(cell_records({2, 1}, ok), class_id::unknown, finite_only, out)),
            (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace marlin::ext
