// band_palette through our host: argument checks in order, the byte
// conversion of the table, the rows chosen for both tails, black for zero,
// infinities and NaN, and the failures of the output and the table.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "volume/band_palette.h"
#include "volume_test_support.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::values_of;
using marlin::test::volume::call;
using marlin::test::volume::message_of;
using marlin::test::volume::messages_under_faults;
using marlin::test::volume::outcome;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

class BandPalette : public marlin::test::volume::host_test {};

// A C x 3 table whose row r (1-based) is (r, 10 r, 20 r).
array_ptr table(mwSize rows) {
  // Column-major, so column c starts at rows * c. With 6 rows, r = 1 and c = 2 give index 13 and
  // the value 2 * 20 = 40. The three columns differ by fixed factors, so an output pixel reveals
  // both the row it came from and a mix-up of colours.
  std::vector<double> t(static_cast<std::size_t>(rows) * 3);
  for (mwSize r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) t[static_cast<std::size_t>(r + rows * c)] = (r + 1) * (c == 0 ? 1 : 10 * c);
  return make_array(mxDOUBLE_CLASS, {rows, 3}, t);
}

TEST_F(BandPalette, ArgumentMessagesInOrder) {
  array_ptr map = make_array(mxDOUBLE_CLASS, {2, 2}), lut = table(6);
  array_ptr single = make_array(mxSINGLE_CLASS, {2, 2}), three_d = make_array(mxDOUBLE_CLASS, {2, 2, 2});
  array_ptr int_lut = make_array(mxINT32_CLASS, {6, 3}), lut_3d = make_array(mxDOUBLE_CLASS, {6, 3, 2});
  // The table holds two tails of equal length, so 242 rows are 121 per tail, one past the limit,
  // and 240 rows are exactly the limit. A table of no rows counts as even and is accepted.
  array_ptr four_columns = make_array(mxDOUBLE_CLASS, {6, 4}), odd = table(5), many = table(242),
            most = table(240), none = make_array(mxDOUBLE_CLASS, {0, 3});
  struct row {
    std::vector<const mxArray*> in;
    const char* message;
  };
  // Some rows break two rules at once to fix the order of the checks: the single map passed also
  // as the table must fail on the map, and the 3-D map must fail before its int32 table is looked
  // at.
  const row rows[] = {
      {{map.get()}, "Bad number of input arguments."},
      {{map.get(), lut.get(), lut.get()}, "Bad number of input arguments."},
      {{single.get(), single.get()}, "Input map must be of type double."},
      {{three_d.get(), int_lut.get()}, "Input map must be 2D."},
      {{map.get(), int_lut.get()}, "LUT must be of type double."},
      {{map.get(), lut_3d.get()}, "LUT must be 2D."},
      {{map.get(), four_columns.get()}, "LUT must be of size Cx3."},
      {{map.get(), odd.get()}, "LUT must contain even number of colors."},
      {{map.get(), many.get()}, "Only up to 120 colors (per tail) supported."},
      {{map.get(), most.get()}, ""},
      {{map.get(), none.get()}, ""},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(message_of("band_palette", rows[i].in), rows[i].message) << "row " << i;
}

double other_nan() {
  // All exponent bits set with a non-zero fraction is a NaN, here with the quiet bit clear. It is
  // put together through memcpy because arithmetic would not give control over the bits.
  const std::uint64_t bits = 0x7ff0000000000123ull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST_F(BandPalette, RowsOfBothTails) {
  // n = 3: row 1 + (n - 1) |v| truncated, +n for negative values; 0 black.
  struct row {
    double v;
    int lut_row;  // 0: black
  };
  // With n = 3, 0.4 gives 1 + 0.8 = 1.8, so row 1, and 0.99 gives 2.98, so row 2. 1.7 shows that
  // |v| is capped at 1, since 1 + 3.4 would run past row 3 into the negative tail. -0.5 takes row
  // 2 of its own tail, which is table row 2 + 3 = 5. Both zeros and the non-finite values stay
  // black.
  const row rows[] = {{0.5, 2}, {0.4, 1},  {1.7, 3},   {1, 3},   {0.99, 2},    {1e-300, 1},
                      {-0.5, 5}, {-1, 6},  {-0.4, 4},  {-7, 6},  {0, 0},       {-0.0, 0},
                      {inf, 0},  {-inf, 0}, {nan, 0},  {-nan, 0}, {other_nan(), 0}};
  std::vector<double> v;
  for (const row& r : rows) v.push_back(r.v);
  const auto n = static_cast<mwSize>(v.size());
  array_ptr map = make_array(mxDOUBLE_CLASS, {1, n}, v), lut = table(6);
  outcome o = call("band_palette", {map.get(), lut.get()}, 1);
  ASSERT_TRUE(o.result.ok) << o.result.message;
  EXPECT_EQ(mxGetClassID(o.out[0].get()), mxUINT8_CLASS);
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{1, n, 3}));
  const std::vector<double> rgb = values_of(o.out[0].get());
  // The colours are planes, not interleaved: pixel k has red at k, green at n + k and blue at 2n +
  // k. A black pixel has lut_row 0, so the same three products expect zeros. The largest entry, 6
  // * 20 = 120, fits a byte, so no wrapping blurs the comparison.
  for (std::size_t k = 0; k < v.size(); ++k) {
    const double r = rows[k].lut_row;
    EXPECT_EQ(rgb[k], r) << "v = " << v[k];
    EXPECT_EQ(rgb[v.size() + k], 10 * r) << "v = " << v[k];
    EXPECT_EQ(rgb[2 * v.size() + k], 20 * r) << "v = " << v[k];
  }
}

TEST_F(BandPalette, TableBytes) {
  // The value is truncated toward zero and then taken modulo 256: 300 gives 300 - 256 = 44, 257.7
  // gives 257 and then 1, -1.5 gives -1 and then 255, and -256.5 gives -256 and then 0. 1e20,
  // infinity and NaN give 0.
  const struct {
    double value;
    double byte;
  } rows[] = {{300, 44},  {-1, 255},  {255.9, 255}, {-1.5, 255}, {256, 0},   {257.7, 1},
              {-257, 255}, {-256.5, 0}, {0.99, 0},  {1e20, 0},   {inf, 0},   {nan, 0}};
  std::vector<double> t(6, 0);
  for (const auto& r : rows) {
    t[0] = r.value;  // row 1, red
    array_ptr lut = make_array(mxDOUBLE_CLASS, {2, 3}, t);
    // With one colour per tail, any positive value picks row 1, so the first output byte is the
    // converted t[0].
    array_ptr map = make_array(mxDOUBLE_CLASS, {1, 1}, {0.5});
    outcome o = call("band_palette", {map.get(), lut.get()}, 1);
    ASSERT_TRUE(o.result.ok);
    EXPECT_EQ(values_of(o.out[0].get())[0], r.byte) << r.value;
    // The conversion is also called directly, so the function and the table built by the binding
    // are held to the same bytes.
    EXPECT_EQ(marlin::ext::palette_byte(r.value), r.byte) << r.value;
  }
}

TEST_F(BandPalette, EmptyTableLeavesEverythingBlack) {
  array_ptr map = make_array(mxDOUBLE_CLASS, {2, 3}, {0.5, -0.5, 1, -1, 0, 2});
  array_ptr none = make_array(mxDOUBLE_CLASS, {0, 3});
  outcome o = call("band_palette", {map.get(), none.get()}, 1);
  ASSERT_TRUE(o.result.ok) << o.result.message;
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{2, 3, 3}));
  // 2 x 3 pixels times three colours make 18 zeros, though the map has values of both signs that
  // would otherwise be coloured.
  EXPECT_EQ(values_of(o.out[0].get()), std::vector<double>(18, 0));
  // The opposite case: a usable table and a map without pixels, whose output still gets the third
  // extent of 3.
  array_ptr empty_map = make_array(mxDOUBLE_CLASS, {0, 4}), lut = table(4);
  outcome e = call("band_palette", {empty_map.get(), lut.get()}, 1);
  ASSERT_TRUE(e.result.ok);
  EXPECT_EQ(dims_of(e.out[0].get()), (std::vector<mwSize>{0, 4, 3}));
}

TEST_F(BandPalette, FailuresWithoutLeaks) {
  array_ptr map = make_array(mxDOUBLE_CLASS, {3, 2}, {0.5, -0.5, 0, 1, -1, 0.2}), lut = table(4);
  // The set is checked for these three messages alone, so further messages do not fail the test.
  const std::set<std::string> seen = messages_under_faults("band_palette", {map.get(), lut.get()}, 1);
  for (const char* m : {"Error creating output.", "Error allocating memory for output.",
                        "Error allocating uint8 LUT buffer."})
    EXPECT_TRUE(seen.count(m)) << m;
}

}  // namespace
