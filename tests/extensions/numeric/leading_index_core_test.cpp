// find_first_nonzero, start_from and subscripts_of without a host.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/leading_index.h"

namespace marlin::ext {
namespace {

const double inf = std::numeric_limits<double>::infinity();

TEST(StartFrom, ForwardBackwardAndRefused) {
  // One row is a start value, whether it is accepted for five elements, and the zero-based
  // position and direction it must give.
  struct row {
    double s;
    bool ok;
    std::size_t position;
    bool backward;
  };
  // A positive s becomes s - 1 and a negative one 5 + s, after truncation toward zero: 5.9 gives
  // 4, -5.5 gives 0, and 0.7 and -0.7 become 0 and are refused. NaN, infinity and 1e300 have no
  // integer equivalent, so they must be refused and not converted.
  const row rows[] = {
      {1, true, 0, false},      {4, true, 3, false},       {5, true, 4, false},
      {5.9, true, 4, false},    {6, false, 0, false},      {-1, true, 4, true},
      {-5, true, 0, true},      {-5.5, true, 0, true},     {-6, false, 0, false},
      {0, false, 0, false},     {0.7, false, 0, false},    {-0.7, false, 0, false},
      {inf, false, 0, false},   {-inf, false, 0, false},   {std::nan(""), false, 0, false},
      {1e300, false, 0, false}, {-1e300, false, 0, false},
  };
  for (const row& r : rows) {
    search_start s;
    ASSERT_EQ(start_from(r.s, 5, s), r.ok) << r.s;
    // After a refusal the contents of s are not examined.
    if (!r.ok) continue;
    EXPECT_EQ(s.position, r.position) << r.s;
    EXPECT_EQ(s.backward, r.backward) << r.s;
  }
  search_start s;
  // With no elements even the first and the last position do not exist.
  EXPECT_FALSE(start_from(1, 0, s));
  EXPECT_FALSE(start_from(-1, 0, s));
}

TEST(FindFirstNonzero, ForwardAndBackward) {
  std::vector<double> v = {0, 0, 5, 0, 7};
  // The search includes its starting element: {4, true} finds 7 at once. From 3, a zero, forward
  // gives 4 and backward gives 2. {1, true} sees only two zeros and must stop at the front without
  // wrapping around.
  typed_array x{class_id::float64, {1, 5}, v.data()};
  EXPECT_EQ(find_first_nonzero(x, {0, false}), 2u);
  EXPECT_EQ(find_first_nonzero(x, {4, true}), 4u);
  EXPECT_EQ(find_first_nonzero(x, {3, false}), 4u);
  EXPECT_EQ(find_first_nonzero(x, {3, true}), 2u);
  EXPECT_EQ(find_first_nonzero(x, {1, true}), not_found);
  std::vector<double> zeros(6, 0.0);
  typed_array z{class_id::float64, {2, 3}, zeros.data()};
  EXPECT_EQ(find_first_nonzero(z, {0, false}), not_found);
  EXPECT_EQ(find_first_nonzero(z, {5, true}), not_found);
}

TEST(FindFirstNonzero, ZeroIsDecidedByClass) {
  // Double -0.0 is zero, NaN is not; a single -0.0 is not zero (its bits).
  std::vector<double> d = {-0.0, 0.0, std::nan("")};
  EXPECT_EQ(find_first_nonzero({class_id::float64, {1, 3}, d.data()}, {0, false}), 2u);
  std::vector<float> f = {0.0f, -0.0f, 1.0f};
  EXPECT_EQ(find_first_nonzero({class_id::float32, {1, 3}, f.data()}, {0, false}), 1u);
  std::vector<std::int8_t> i8 = {0, -1};
  EXPECT_EQ(find_first_nonzero({class_id::int8, {1, 2}, i8.data()}, {0, false}), 1u);
  std::vector<std::uint8_t> b = {0, 0, 1};
  EXPECT_EQ(find_first_nonzero({class_id::logical, {3, 1}, b.data()}, {0, false}), 2u);
  // -32768 has only its top bit set, so a test that looked at the low byte alone would miss it.
  std::vector<std::int16_t> i16 = {0, 0, 0, -32768};
  EXPECT_EQ(find_first_nonzero({class_id::int16, {1, 4}, i16.data()}, {0, false}), 3u);
  // The hit is at position 0, the last one a backward search visits; an unsigned index must not be
  // decremented past it.
  std::vector<std::uint16_t> u16 = {9, 0};
  EXPECT_EQ(find_first_nonzero({class_id::uint16, {1, 2}, u16.data()}, {1, true}), 0u);
  std::vector<std::int32_t> i32 = {0, 0, 2};
  EXPECT_EQ(find_first_nonzero({class_id::int32, {1, 3}, i32.data()}, {0, false}), 2u);
  // The largest 32-bit value has every bit set and would be -1 if read as signed; either way it is
  // nonzero.
  std::vector<std::uint32_t> u32 = {0, 4294967295u};
  EXPECT_EQ(find_first_nonzero({class_id::uint32, {1, 2}, u32.data()}, {0, false}), 1u);
}

TEST(SubscriptsOf, DimensionByDimension) {
  // Position 5 in 2 x 3: the remainder of 5 by 2 is 1, so row 2, and the quotient 2 gives column
  // 3. Positions are zero-based, subscripts one-based.
  EXPECT_EQ(subscripts_of(5, {2, 3}), (std::vector<double>{2, 3}));
  EXPECT_EQ(subscripts_of(0, {2, 3}), (std::vector<double>{1, 1}));
  // 2 x 3 x 4: position 17 = 1 + 2*2 + 6*2 -> (2, 3, 3).
  EXPECT_EQ(subscripts_of(17, {2, 3, 4}), (std::vector<double>{2, 3, 3}));
  // A dimension of 1 leaves the remaining position unchanged and gives subscript 1.
  EXPECT_EQ(subscripts_of(3, {1, 5, 1}), (std::vector<double>{1, 4, 1}));
}

}  // namespace
}  // namespace marlin::ext
