// rank_concordance.so through the stand-in host.

#include "extensions/numeric/numeric_calls.h"

namespace {

using namespace marlin::test;
using namespace marlin::test::numeric;

// Runs the rank_concordance module through the host with a data array and a 1-based dimension. The
// tests cover the message for each kind of bad argument, the signs and shape of the result, and
// the messages left when host calls fail in turn. Results hold one sign per pair of elements along
// the dimension, later minus earlier, in column-major order.
const char* const bad_dim_class = "Invalid dim argument dims/class.";
const char* const bad_dim = "Bad dim argument.";
const char* const bad_class = "Invalid input class.";

class RankConcordanceBinding : public NumericBinding {};

TEST_F(RankConcordanceBinding, ArgumentMessages) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {1, 3}, {3, 1, 2});
  array_ptr two = make_scalar(2);
  EXPECT_EQ(message_of("rank_concordance", {x.get(), two.get()}, 0), bad_count);
  EXPECT_EQ(message_of("rank_concordance", {x.get(), two.get()}, 2), bad_count);
  EXPECT_EQ(message_of("rank_concordance", {x.get()}, 1), bad_count);
  array_ptr text(mxCreateString("abc"));
  array_ptr flags = make_array(mxLOGICAL_CLASS, {1, 3}, {1, 0, 1});
  array_ptr pair_dim = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 2});
  array_ptr int_dim = make_array(mxINT32_CLASS, {1, 1}, {1});
  // Text or logical data gets the message about the dim argument, even though the dimension itself
  // is valid.
  EXPECT_EQ(message_of("rank_concordance", {text.get(), two.get()}, 1), bad_dim_class);
  EXPECT_EQ(message_of("rank_concordance", {flags.get(), two.get()}, 1), bad_dim_class);
  EXPECT_EQ(message_of("rank_concordance", {x.get(), pair_dim.get()}, 1), bad_dim_class);
  EXPECT_EQ(message_of("rank_concordance", {x.get(), int_dim.get()}, 1), bad_dim_class);
  // The limit of 2 applies before the fraction is dropped: 2.5 is refused here, while 1.7 is taken
  // as 1 in SignsAndShapes.
  for (double d : {0.0, 0.5, 3.0, 2.5, mxGetNaN(), mxGetInf(), -mxGetInf()}) {
    array_ptr dim = make_scalar(d);
    EXPECT_EQ(message_of("rank_concordance", {x.get(), dim.get()}, 1), bad_dim) << d;
  }
  array_ptr wide = make_array(mxINT64_CLASS, {1, 3}, {1, 2, 3});
  EXPECT_EQ(message_of("rank_concordance", {wide.get(), two.get()}, 1), bad_class);
}

TEST_F(RankConcordanceBinding, SignsAndShapes) {
  array_ptr row = make_array(mxDOUBLE_CLASS, {1, 3}, {3, 1, 2});
  array_ptr col = make_array(mxDOUBLE_CLASS, {3, 1}, {3, 1, 2});
  array_ptr one = make_scalar(1), two = make_scalar(2), one_seven = make_scalar(1.7);
  outcome o = run("rank_concordance", {row.get(), two.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{1, 3}));
  // Pairs (0,1), (0,2), (1,2) of {3, 1, 2}: 1 - 3, 2 - 3 and 2 - 1.
  EXPECT_EQ(values_of(o.out[0].get()), (std::vector<double>{-1, -1, 1}));
  o = run("rank_concordance", {col.get(), one_seven.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{3, 1}));
  EXPECT_EQ(values_of(o.out[0].get()), (std::vector<double>{-1, -1, 1}));
  o = run("rank_concordance", {col.get(), two.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  // One element along the dimension makes no pairs, which gives an empty 3 by 0 result and no
  // error.
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{3, 0}));
  // Stored by columns, so row one is 0, 4294967295, 1 and row two is all 7. The last pair of row
  // one, 1 - 4294967295, would wrap to 2 in uint32 arithmetic; the expected -1 needs a wider type.
  array_ptr m = make_array(mxUINT32_CLASS, {2, 3}, {0, 7, 4294967295.0, 7, 1, 7});
  o = run("rank_concordance", {m.get(), two.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{2, 3}));
  EXPECT_EQ(values_of(o.out[0].get()), (std::vector<double>{1, 0, 1, 0, -1, 0}));
}

TEST_F(RankConcordanceBinding, EveryHostFailureEndsInItsMessage) {
  array_ptr x = make_array(mxINT16_CLASS, {2, 4}, {1, 2, 3, 4, 5, 6, 7, 8});
  array_ptr two = make_scalar(2);
  // Unlike the range_stats set, this one has no "": a call with any injected failure must fail.
  EXPECT_EQ(messages_under_faults("rank_concordance", {x.get(), two.get()}, 1),
            (std::set<std::string>{no_output, no_output_data, no_input_data, out_of_memory}));
}

}  // namespace
