// leading_index.so through the stand-in host.

#include "extensions/numeric/numeric_calls.h"

namespace {

using namespace marlin::test;
using namespace marlin::test::numeric;

const char* const bad_start = "Invalid start index given.";
const char* const bad_class = "Invalid input class.";

class LeadingIndexBinding : public NumericBinding {};

TEST_F(LeadingIndexBinding, ArgumentMessages) {
  // Five elements, so the start values tried below are judged against a length of 5.
  array_ptr x = make_array(mxDOUBLE_CLASS, {1, 5}, {0, 0, 5, 0, 7});
  EXPECT_EQ(message_of("leading_index", {}, 1), bad_count);
  EXPECT_EQ(message_of("leading_index", {x.get(), x.get(), x.get()}, 1), bad_count);
  EXPECT_EQ(message_of("leading_index", {x.get()}, 3), bad_count);
  // 6 and -6 lie one past either end, 0.5 truncates to 0, which is no position, and NaN and
  // infinity name no element.
  for (double s : {6.0, 0.0, -6.0, 0.5, mxGetNaN(), mxGetInf()}) {
    array_ptr start = make_scalar(s);
    EXPECT_EQ(message_of("leading_index", {x.get(), start.get()}, 1), bad_start) << s;
  }
  array_ptr text(mxCreateString("abc"));
  array_ptr cell(mxCreateCellMatrix(1, 1));
  // A 64-bit integer array is refused although it is numeric, and it gets the same message as text
  // and cells.
  array_ptr wide = make_array(mxUINT64_CLASS, {1, 2});
  for (const mxArray* bad : {text.get(), cell.get(), wide.get()})
    EXPECT_EQ(message_of("leading_index", {bad}, 1), bad_class);
  // The start is checked before the class.
  array_ptr start = make_scalar(9);
  // Both arguments are wrong here, 9 being past the three characters of the text, so the message
  // shows which check runs first.
  EXPECT_EQ(message_of("leading_index", {text.get(), start.get()}, 1), bad_start);
}

TEST_F(LeadingIndexBinding, PositionsAndSubscripts) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {1, 5}, {0, 0, 5, 0, 7});
  // A null start makes the call with one argument. After a failed run the lambda returns an empty
  // vector instead of touching the outputs, so the comparison fails without a crash.
  auto first = [&](const mxArray* start) {
    std::vector<const mxArray*> in = {x.get()};
    if (start != nullptr) in.push_back(start);
    outcome o = run("leading_index", in, 1);
    EXPECT_TRUE(o.result.ok) << o.result.message;
    return o.result.ok ? values_of(o.out[0].get()) : std::vector<double>{};
  };
  // For {0,0,5,0,7}: -1 starts at the last element and finds 7 at 5; 4 starts on a zero and moves
  // on to 5; 3.7 truncates to 3, where the 5 already is.
  array_ptr back = make_scalar(-1), four = make_scalar(4), three = make_scalar(3.7),
            ignored = make_array(mxDOUBLE_CLASS, {1, 2}, {9, 9}),
            ignored_int = make_array(mxINT8_CLASS, {1, 1}, {9});
  EXPECT_EQ(first(nullptr), std::vector<double>{3});
  EXPECT_EQ(first(back.get()), std::vector<double>{5});
  EXPECT_EQ(first(four.get()), std::vector<double>{5});
  EXPECT_EQ(first(three.get()), std::vector<double>{3});
  EXPECT_EQ(first(ignored.get()), std::vector<double>{3});
  EXPECT_EQ(first(ignored_int.get()), std::vector<double>{3});

  // Storage runs down the columns, so the sixth element of a 2 x 3 matrix is row 2, column 3. The
  // second output holds one subscript per dimension in a row vector.
  array_ptr m = make_array(mxINT16_CLASS, {2, 3}, {0, 0, 0, 0, 0, 4});
  outcome o = run("leading_index", {m.get()}, 2);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(values_of(o.out[0].get()), std::vector<double>{6});
  EXPECT_EQ(values_of(o.out[1].get()), (std::vector<double>{2, 3}));
  EXPECT_EQ(dims_of(o.out[1].get()), (std::vector<mwSize>{1, 2}));

  // When nothing is found the call still succeeds and both outputs are 0 x 0. An input without
  // elements, further down, takes the same result.
  array_ptr zeros = make_array(mxSINGLE_CLASS, {2, 2, 2});
  o = run("leading_index", {zeros.get()}, 2);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{0, 0}));
  EXPECT_EQ(dims_of(o.out[1].get()), (std::vector<mwSize>{0, 0}));
  array_ptr empty = make_array(mxUINT8_CLASS, {0, 4});
  o = run("leading_index", {empty.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{0, 0}));
}

TEST_F(LeadingIndexBinding, SingleMinusZeroIsFoundDoubleMinusZeroIsNot) {
  // A double is compared by value, where -0.0 equals 0. A single counts as nonzero as soon as a
  // bit is set, and the sign bit of -0.0 is, so the second array gives position 2.
  array_ptr d = make_array(mxDOUBLE_CLASS, {1, 3}, {-0.0, 0, 0});
  outcome o = run("leading_index", {d.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{0, 0}));
  array_ptr s = make_array(mxSINGLE_CLASS, {1, 3}, {0, -0.0, 0});
  o = run("leading_index", {s.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(values_of(o.out[0].get()), std::vector<double>{2});
}

TEST_F(LeadingIndexBinding, EveryHostFailureEndsInItsMessage) {
  // The only nonzero is element 4, which a start of 2 reaches. Asking for two outputs brings both
  // the 1x1 and the 1xN result into play, so the failures of each can appear.
  array_ptr x = make_array(mxUINT32_CLASS, {2, 2, 2}, {0, 0, 0, 1, 0, 0, 0, 0});
  array_ptr start = make_scalar(2);
  EXPECT_EQ(messages_under_faults("leading_index", {x.get(), start.get()}, 2),
            (std::set<std::string>{
                "Error allocating 1x1 output argument.", "Error addressing 1x1 output argument.",
                "Error allocating 1xN output argument.", "Error addressing 1xN output argument.",
                no_input_data, out_of_memory}));
  // Not found: the empty outputs can fail to be created too.
  array_ptr zeros = make_array(mxUINT8_CLASS, {1, 3});
  // The two addressing messages are not expected here, since an empty output has no data to fill.
  EXPECT_EQ(messages_under_faults("leading_index", {zeros.get()}, 2),
            (std::set<std::string>{"Error allocating 1x1 output argument.",
                                   "Error allocating 1xN output argument.", no_input_data,
                                   out_of_memory}));
}

}  // namespace
