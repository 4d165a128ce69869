// range_stats.so through the stand-in host.

#include <cmath>
#include <limits>

#include "extensions/numeric/numeric_calls.h"

namespace {

using namespace marlin::test;
using namespace marlin::test::numeric;

// Runs the range_stats module through the host and checks its messages, its results and its
// behaviour when host calls fail. stats makes one call that must succeed and returns the 1 by 6
// row; expect_same compares that row with a hand-worked one. The expected rows read: minimum,
// maximum, mean, 1-based position of the minimum, that of the maximum, variance. The fixture
// compares live host arrays and blocks at teardown, so a test must keep its arrays local.
const char* const bad_class = "Invalid input class.";
const double inf = std::numeric_limits<double>::infinity();

class RangeStatsBinding : public NumericBinding {};

// A failed call returns an empty vector, which expect_same then stops on at its size check.
std::vector<double> stats(const std::vector<const mxArray*>& in) {
  outcome o = run("range_stats", in, 1);
  EXPECT_TRUE(o.result.ok) << o.result.message;
  if (!o.result.ok) return {};
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{1, 6}));
  return values_of(o.out[0].get());
}

// As values, NaN matching NaN.
void expect_same(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << i;
    else
      EXPECT_EQ(got[i], want[i]) << i;
  }
}

TEST_F(RangeStatsBinding, ArgumentMessages) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 2});
  EXPECT_EQ(message_of("range_stats", {}, 1), bad_count);
  EXPECT_EQ(message_of("range_stats", {x.get(), x.get(), x.get()}, 1), bad_count);
  EXPECT_EQ(message_of("range_stats", {x.get()}, 2), bad_count);
  array_ptr text(mxCreateString("ab"));
  array_ptr cell(mxCreateCellMatrix(1, 2));
  array_ptr wide = make_array(mxINT64_CLASS, {1, 2}, {1, 2});
  for (const mxArray* bad : {text.get(), cell.get(), wide.get()})
    EXPECT_EQ(message_of("range_stats", {bad}, 1), bad_class);
}

TEST_F(RangeStatsBinding, EdgeCases) {
  const double nan = mxGetNaN();
  array_ptr x = make_array(mxDOUBLE_CLASS, {1, 5}, {3, 1, 4, 1, 5});
  array_ptr zero = make_scalar(0), one = make_scalar(1), four = make_scalar(4),
            nine = make_scalar(9), minus = make_scalar(-1), five = make_scalar(5);
  expect_same(stats({x.get()}), {1, 5, 2.8, 2, 5, 0});
  expect_same(stats({x.get(), one.get()}), {1, 5, 2.8, 2, 5, 3.2});
  // 9 and -1 lie outside the mode range and act as mode 0. Masking 9 by 5 would leave 1 and a
  // variance of 3.2, so the range has to be tested before the mask.
  expect_same(stats({x.get(), nine.get()}), {1, 5, 2.8, 2, 5, 0});
  expect_same(stats({x.get(), minus.get()}), {1, 5, 2.8, 2, 5, 0});
  array_ptr gap = make_array(mxDOUBLE_CLASS, {1, 3}, {1, nan, 3});
  // Mode 0 lets the NaN into the mean, though the extremes pass it by; mode 4 below leaves it out,
  // (1 + 3) / 2 = 2, while positions still count it.
  expect_same(stats({gap.get(), zero.get()}), {1, 3, nan, 1, 3, 0});
  expect_same(stats({gap.get(), four.get()}), {1, 3, 2, 1, 3, 0});
  array_ptr bytes = make_array(mxINT8_CLASS, {2, 2}, {4, -3, 0, 7});
  expect_same(stats({bytes.get(), four.get()}), {-3, 7, 2, 2, 4, 0});
  const std::vector<double> masked = stats({bytes.get(), five.get()});  // masked to 1
  ASSERT_EQ(masked.size(), 6u);
  EXPECT_NEAR(masked[5], 58.0 / 3, 1e-13);  // (4 + 25 + 4 + 25) / 3
  EXPECT_EQ(masked[2], 2);
  array_ptr lone = make_scalar(6);
  expect_same(stats({lone.get(), one.get()}), {6, 6, 6, 1, 1, nan});
  array_ptr empty = make_array(mxDOUBLE_CLASS, {0, 0});
  array_ptr empty_text(mxCreateString(""));
  expect_same(stats({empty.get()}), {inf, -inf, nan, 0, 0, 0});
  // With no elements, a second argument turns the last value into NaN even when it is no scalar.
  expect_same(stats({empty_text.get(), x.get()}), {inf, -inf, nan, 0, 0, nan});
  array_ptr nans = make_array(mxDOUBLE_CLASS, {1, 2}, {nan, nan});
  // With no usable extreme among n elements both positions are n + 1, here 3.
  expect_same(stats({nans.get()}), {inf, -inf, nan, 3, 3, 0});
  array_ptr flags = make_array(mxLOGICAL_CLASS, {3, 1}, {0, 1, 0});
  array_ptr not_a_mode(mxCreateString("1"));  // ignored: mode 0
  expect_same(stats({flags.get(), not_a_mode.get()}), {0, 1, 1.0 / 3, 1, 2, 0});
}

TEST_F(RangeStatsBinding, EveryHostFailureEndsInItsMessage) {
  array_ptr x = make_array(mxUINT16_CLASS, {2, 3}, {1, 2, 3, 4, 5, 6});
  array_ptr mode = make_scalar(1);
  EXPECT_EQ(messages_under_faults("range_stats", {x.get(), mode.get()}, 1),
            (std::set<std::string>{"", no_output, no_output_data, no_input_data, out_of_memory}));
}

}  // namespace
