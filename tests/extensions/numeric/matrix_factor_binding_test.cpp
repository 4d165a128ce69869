// matrix_factor.so through the stand-in host: argument messages, the outputs'
// shapes and values, warnings for a failed factorisation, and every host
// failure without a leak.

#include <cmath>
#include <limits>

#include "extensions/numeric/numeric_calls.h"

namespace {

using namespace marlin::test;
using namespace marlin::test::numeric;

const char* const bad_input = "Invalid input argument.";
const char* const no_transpose = "Error allocating space for matrix transpose.";

class MatrixFactorBinding : public NumericBinding {};

// The counts are strict: one input and exactly three outputs, so asking for one or two is refused
// as well.
TEST_F(MatrixFactorBinding, ArgumentMessages) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {3, 2}, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(message_of("matrix_factor", {x.get()}, 2), bad_count);
  EXPECT_EQ(message_of("matrix_factor", {x.get()}, 1), bad_count);
  EXPECT_EQ(message_of("matrix_factor", {x.get(), x.get()}, 3), bad_count);
  EXPECT_EQ(message_of("matrix_factor", {}, 3), bad_count);
  array_ptr empty = make_array(mxDOUBLE_CLASS, {0, 3});
  array_ptr cube = make_array(mxDOUBLE_CLASS, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
  array_ptr single = make_array(mxSINGLE_CLASS, {2, 2}, {1, 2, 3, 4});
  array_ptr integer = make_array(mxINT32_CLASS, {2, 2}, {1, 2, 3, 4});
  // Unlike gram_product, an empty matrix is refused here. The other three hold ordinary nonzero
  // values, so only their shape or class can be the cause.
  for (const mxArray* bad : {empty.get(), cube.get(), single.get(), integer.get()})
    EXPECT_EQ(message_of("matrix_factor", {bad}, 3), bad_input);
}

TEST_F(MatrixFactorBinding, OutputsHaveTheirShapesAndReproduceTheInput) {
  // Tall, wide, square, single row, single column and 1 x 1, so that both the direct path and the
  // transposed one are taken.
  const struct { mwSize m, n; } shapes[] = {{3, 2}, {2, 3}, {1, 1}, {4, 4}, {1, 5}, {6, 1}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << s.m << "x" << s.n);
    std::vector<double> v(s.m * s.n);
    // The sines give repeatable values that are at most 1 in size, which makes the absolute
    // tolerance of 1e-14 below meaningful.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::sin(1.0 + 3.0 * i);
    array_ptr x = make_array(mxDOUBLE_CLASS, {s.m, s.n}, v);
    outcome o = run("matrix_factor", {x.get()}, 3);
    ASSERT_TRUE(o.result.ok) << o.result.message;
    // The factors are full size: the first is m x m and the third n x n even when one side is much
    // shorter, and the middle one has the shape of the input.
    EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{s.m, s.m}));
    EXPECT_EQ(dims_of(o.out[1].get()), (std::vector<mwSize>{s.m, s.n}));
    EXPECT_EQ(dims_of(o.out[2].get()), (std::vector<mwSize>{s.n, s.n}));
    const std::vector<double> u = values_of(o.out[0].get()), sv = values_of(o.out[1].get()),
                              w = values_of(o.out[2].get());
    for (mwSize r = 0; r < s.m; ++r)
      for (mwSize c = 0; c < s.n; ++c) {
        // Off the diagonal the middle factor must be exactly zero, not merely small.
        if (r != c) {
          EXPECT_EQ(sv[r + c * s.m], 0);
        }
        double sum = 0;
        // Only min(m, n) diagonal entries exist, so further columns of the larger factor add
        // nothing to the product. The third factor is read as w[c + k * n], which is its
        // transpose.
        for (mwSize k = 0; k < std::min(s.m, s.n); ++k)
          sum += u[r + k * s.m] * sv[k + k * s.m] * w[c + k * s.n];
        EXPECT_NEAR(sum, v[r + c * s.m], 1e-14);
      }
    EXPECT_TRUE(marlin::host::warnings().empty());
  }
}

TEST_F(MatrixFactorBinding, OneByOne) {
  // The three numbers multiply back to the input: -1*3*-1 = 3 and -1*2*1 = -2. The middle one is
  // never negative, so the sign is carried by the outer two.
  const struct { double a, u, s, v; } rows[] = {{3, -1, 3, -1}, {-2, -1, 2, 1}, {0, 1, 0, 1}};
  for (const auto& r : rows) {
    array_ptr x = make_scalar(r.a);
    outcome o = run("matrix_factor", {x.get()}, 3);
    ASSERT_TRUE(o.result.ok);
    EXPECT_EQ(values_of(o.out[0].get()), std::vector<double>{r.u});
    EXPECT_EQ(values_of(o.out[1].get()), std::vector<double>{r.s});
    EXPECT_EQ(values_of(o.out[2].get()), std::vector<double>{r.v});
  }
}

TEST_F(MatrixFactorBinding, FailedIterationIsDeliveredWithAWarning) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The NaN is in row 2, column 1. It keeps the iteration from converging, and the result in the
  // warning is the zero-based index that was being worked on, here 1 of 0 and 1.
  array_ptr x = make_array(mxDOUBLE_CLASS, {2, 2}, {1, nan, 2, 3});
  outcome o = run("matrix_factor", {x.get()}, 3);
  ASSERT_TRUE(o.result.ok);
  // Failure to converge is not an error for the caller: all outputs are still handed over, and the
  // single warning is the only sign of it.
  ASSERT_NE(o.out[2], nullptr);
  ASSERT_EQ(marlin::host::warnings().size(), 1u);
  EXPECT_EQ(marlin::host::warnings()[0],
            "No convergence within 30 QR steps (result 1): the factors are incomplete.");
}

TEST_F(MatrixFactorBinding, EveryHostFailureEndsInItsMessage) {
  array_ptr tall = make_array(mxDOUBLE_CLASS, {3, 2}, {1, 2, 3, 4, 5, 6});
  std::set<std::string> seen = messages_under_faults("matrix_factor", {tall.get()}, 3);
  // The working vector failing leaves zeros and a warning; the rotation
  // queue failing changes nothing.
  EXPECT_EQ(seen,
            (std::set<std::string>{"", no_output, no_output_data, no_input_data, out_of_memory}));
  array_ptr wide = make_array(mxDOUBLE_CLASS, {2, 3}, {1, 2, 3, 4, 5, 6});
  // A wide matrix is factored through its transpose, which takes one more allocation; its failure
  // has a message that the tall case above cannot produce.
  seen = messages_under_faults("matrix_factor", {wide.get()}, 3);
  EXPECT_EQ(seen, (std::set<std::string>{"", no_output, no_output_data, no_input_data, no_transpose,
                                         out_of_memory}));
}

TEST_F(MatrixFactorBinding, NoWorkingVectorGivesZerosAndAWarning) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {3, 2}, {1, 2, 3, 4, 5, 6});
  marlin::host::fault_plan plan;
  // A 3 x 2 input needs no transpose, so the first work allocation is the working vector. The plan
  // is set after x has been built, which keeps the setup itself from failing.
  plan.fail_allocation = 1;
  marlin::host::set_faults(plan);
  outcome o = run("matrix_factor", {x.get()}, 3);
  // The faults are cleared before the results are read, so that the checks run on a host that
  // works normally.
  marlin::host::clear_faults();
  ASSERT_TRUE(o.result.ok);
  // The outputs exist before the factorisation runs, so they keep their zeros when it cannot
  // start.
  EXPECT_EQ(values_of(o.out[1].get()), std::vector<double>(6, 0));
  ASSERT_EQ(marlin::host::warnings().size(), 1u);
  EXPECT_EQ(marlin::host::warnings()[0],
            "No memory for the working vector: the factors were not computed.");
}

}  // namespace
