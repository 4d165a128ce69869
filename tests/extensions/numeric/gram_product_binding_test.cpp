// gram_product.so through the stand-in host.

#include "extensions/numeric/numeric_calls.h"

namespace {

using namespace marlin::test;
using namespace marlin::test::numeric;

const char* const bad_input = "Invalid input argument.";

class GramProductBinding : public NumericBinding {};

// Covers the argument checks alone. The first three calls vary only the counts, so one input and
// at most one output is what the binding accepts.
TEST_F(GramProductBinding, ArgumentMessages) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {3, 2}, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(message_of("gram_product", {x.get()}, 2), bad_count);
  EXPECT_EQ(message_of("gram_product", {x.get(), x.get()}, 1), bad_count);
  EXPECT_EQ(message_of("gram_product", {}, 1), bad_count);
  // Each of these is wrong in one way: three dimensions, single precision, or a cell instead of
  // numbers. They share one message, so the loop needs no per-case text.
  array_ptr cube = make_array(mxDOUBLE_CLASS, {2, 2, 2});
  array_ptr single = make_array(mxSINGLE_CLASS, {2, 2});
  array_ptr cell(mxCreateCellMatrix(1, 1));
  for (const mxArray* bad : {cube.get(), single.get(), cell.get()})
    EXPECT_EQ(message_of("gram_product", {bad}, 1), bad_input);
}

TEST_F(GramProductBinding, ProductsAndEmptyShapes) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {3, 2}, {1, 2, 3, 4, 5, 6});
  outcome o = run("gram_product", {x.get()}, 0);  // slot 0 even without outputs
  ASSERT_TRUE(o.result.ok);
  // The columns are (1,2,3) and (4,5,6): 1+4+9 = 14, 4+10+18 = 32 and 16+25+36 = 77. The matrix is
  // symmetric, so 32 appears twice.
  EXPECT_EQ(values_of(o.out[0].get()), (std::vector<double>{14, 32, 32, 77}));
  // With no rows each of the 3 x 3 sums is empty and must be 0. With no columns, as in the 4 x 0
  // case further down, the result is 0 x 0.
  array_ptr tall_empty = make_array(mxDOUBLE_CLASS, {0, 3});
  o = run("gram_product", {tall_empty.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{3, 3}));
  EXPECT_EQ(values_of(o.out[0].get()), std::vector<double>(9, 0));
  array_ptr no_columns = make_array(mxDOUBLE_CLASS, {4, 0});
  o = run("gram_product", {no_columns.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{0, 0}));
  // 4 x 7: the wide path, against the sums by hand of k+1 times column index.
  std::vector<double> v(28);
  // Column c is (c+1) times (1,2,3,4), and 1+4+9+16 = 30. Columns 1 and 2 therefore give 30*2*3 =
  // 180. These are small integers, exact in double, so the check can use equality.
  for (int c = 0; c < 7; ++c)
    for (int r = 0; r < 4; ++r) v[r + 4 * c] = (r + 1) * (c + 1);
  array_ptr wide = make_array(mxDOUBLE_CLASS, {4, 7}, v);
  o = run("gram_product", {wide.get()}, 1);
  ASSERT_TRUE(o.result.ok);
  const std::vector<double> g = values_of(o.out[0].get());
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) EXPECT_EQ(g[i + 7 * j], 30.0 * (i + 1) * (j + 1));
}

TEST_F(GramProductBinding, EveryHostFailureEndsInItsMessage) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {3, 2}, {1, 2, 3, 4, 5, 6});
  // The whole set is compared, so a failure that ends in an unexpected message breaks the test
  // just as a message that never appears does.
  EXPECT_EQ(messages_under_faults("gram_product", {x.get()}, 1),
            (std::set<std::string>{no_output, no_output_data, no_input_data, out_of_memory}));
}

}  // namespace
