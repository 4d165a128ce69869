// Sets read as rows of a kernel matrix: item 0 is the serial number, zeros
// are kept, values are read exactly and written back under their own items.

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"

namespace marlin {
namespace {

std::unique_ptr<example_set> read_rows(const std::string& text) {
  auto set = std::make_unique<example_set>();
  example_format f = set->get_format();
  f.precomputed = 1;
  set->set_format(f);
  std::istringstream in(text);
  in >> *set;
  return set;
}

std::string row_error(const std::string& text) {
  try {
    read_rows(text);
  } catch (const general_exception& e) {
    return e.message;
  }
  return "<none>";
}

TEST(kernel_rows, ItemZeroIsTheSerialNumberAndZerosStay) {
  const auto set = read_rows("format sparse\n1 0:2 1:0.5 2:0 3:1\n-1 0:1 2:3 1:1 3:0\n");
  ASSERT_EQ(set->size(), 2);
  EXPECT_EQ(set->dim(), 4);
  const svm_example e = set->get_example(1);
  ASSERT_EQ(e.length, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(e.att[k].index, k);
  EXPECT_EQ(e.att[0].value, 1);
  EXPECT_EQ(e.att[3].value, 0);
  // Dense rows: field 1 of the attributes is the serial number.
  const auto dense = read_rows("1 1 0.5 0.25\n-1 2 0.25 2\n");
  EXPECT_EQ(dense->dim(), 3);
  EXPECT_EQ(dense->get_example(1).att[0].value, 2);
}

// A text that the learner's digit-by-digit parser reads one way and a
// correctly rounded reading another: kernel rows take the latter.
TEST(kernel_rows, ValuesAreReadExactly) {
  std::string text;
  for (int k = 1; k < 1000 && text.empty(); ++k) {
    const std::string t = "0." + std::to_string(123456789012345678LL + 7919LL * k);
    if (parse_number(t) != std::strtod(t.c_str(), nullptr)) text = t;
  }
  ASSERT_FALSE(text.empty());
  const auto set = read_rows("format sparse\n1 0:1 1:" + text + "\n");
  EXPECT_EQ(set->get_example(0).att[1].value, std::strtod(text.c_str(), nullptr)) << text;
  EXPECT_EQ(parse_exact("1,5e2", 5), 150);
  EXPECT_EQ(parse_exact("-1e999", 6), -std::numeric_limits<double>::infinity());
}

TEST(kernel_rows, RepeatedSerialNumberIsAReadingError) {
  EXPECT_EQ(row_error("format sparse\n1 0:1 1:1\n1 0:2 0:2 1:1\n"),
            "Repeated 0:ID item in example 2 of a kernel matrix");
  EXPECT_EQ(row_error("format sparse\n1 0:1 -1:1\n"), "Index number not positive.");
  // Outside a kernel matrix item 0 is refused as before.
  example_set plain;
  std::istringstream in("format sparse\n1 0:1\n");
  try {
    in >> plain;
    ADD_FAILURE() << "read";
  } catch (const general_exception& e) {
    EXPECT_STREQ(e.message, "Index number not positive.");
  }
}

TEST(kernel_rows, WrittenUnderTheirOwnItems) {
  const auto set = read_rows("format sparse\n1 0:1 1:0.5 2:0\n");
  std::ostringstream out;
  out << *set;
  EXPECT_NE(out.str().find("\n0:1 1:0.5 2:0 y:1\n"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace marlin
