// band_scale through our host: argument checks in order, the threshold
// normalisation, the tail selector, infinities and NaN of any bit pattern,
// and the failures of the output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "volume_test_support.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_scalar;
using marlin::test::values_of;
using marlin::test::volume::call;
using marlin::test::volume::message_of;
using marlin::test::volume::messages_under_faults;
using marlin::test::volume::outcome;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

class BandScale : public marlin::test::volume::host_test {};

// A NaN with another bit pattern than the host's.
double other_nan(std::uint64_t payload) {
  // The base pattern is negative infinity, so the payload must be non-zero and stay within the 52
  // fraction bits; a payload of 0 would give back an infinity. 1 leaves the quiet bit clear, while
  // 0x8000000000001 sets it.
  std::uint64_t bits = 0xfff0000000000000ull | payload;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Runs band_scale on a row vector and returns the scaled values. Without tails the call has three
// inputs, so the default is tested rather than an explicit selector.
std::vector<double> scaled(const std::vector<double>& v, double lt, double ut,
                           const mxArray* tails = nullptr) {
  array_ptr map = make_array(mxDOUBLE_CLASS, {1, static_cast<mwSize>(v.size())}, v);
  array_ptr l = make_scalar(lt), u = make_scalar(ut);
  std::vector<const mxArray*> in = {map.get(), l.get(), u.get()};
  if (tails != nullptr) in.push_back(tails);
  outcome o = call("band_scale", in, 1);
  // EXPECT is used because ASSERT needs a function returning void. On failure the result is an
  // empty vector, so a caller that indexes the result should check its size first.
  EXPECT_TRUE(o.result.ok) << o.result.message;
  EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
  return o.result.ok ? values_of(o.out[0].get()) : std::vector<double>{};
}

TEST_F(BandScale, ArgumentMessagesInOrder) {
  array_ptr map = make_array(mxDOUBLE_CLASS, {2, 2}, {1, 2, 3, 4});
  array_ptr single = make_array(mxSINGLE_CLASS, {2, 2}), logical = make_array(mxLOGICAL_CLASS, {2, 2});
  array_ptr four_d = make_array(mxDOUBLE_CLASS, {2, 2, 2, 2});
  array_ptr one = make_scalar(1), pair = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 2}),
            empty = make_array(mxDOUBLE_CLASS, {0, 0}), s1 = make_array(mxSINGLE_CLASS, {1, 1}, {1});
  array_ptr text{mxCreateString("x")};
  struct row {
    std::vector<const mxArray*> in;
    int nlhs;
    const char* message;
  };
  // Where two inputs are wrong, the message names the one checked first: the 4-D map wins over a
  // single lt, and the size of lt over the type of ut. The last two rows show that a text
  // selector, an extra input and a call with no requested output are all accepted.
  const row rows[] = {
      {{map.get(), one.get()}, 1, "Bad number of input/output arguments."},
      {{map.get(), one.get(), one.get()}, 2, "Bad number of input/output arguments."},
      {{single.get(), s1.get(), s1.get()}, 1, "Input map must be of type double."},
      {{logical.get(), one.get(), one.get()}, 1, "Input map must be of type double."},
      {{text.get(), one.get(), one.get()}, 1, "Input map must be of type double."},
      {{four_d.get(), s1.get(), one.get()}, 1, "Input map must be 2D or 3D."},
      {{map.get(), s1.get(), s1.get()}, 1, "Input lt must be of type double."},
      {{map.get(), pair.get(), s1.get()}, 1, "Input lt must be 1x1."},
      {{map.get(), empty.get(), one.get()}, 1, "Input lt must be 1x1."},
      {{map.get(), one.get(), s1.get()}, 1, "Input ut must be of type double."},
      {{map.get(), one.get(), pair.get()}, 1, "Input ut must be 1x1."},
      {{map.get(), one.get(), one.get(), text.get(), text.get()}, 1, ""},
      {{map.get(), one.get(), one.get()}, 0, ""},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(message_of("band_scale", rows[i].in, rows[i].nlhs), rows[i].message) << "row " << i;
}

TEST_F(BandScale, ThresholdsAndValues) {
  struct row {
    const char* name;
    double lt, ut;
    std::vector<double> v, expected;
  };
  // With thresholds 2 and 5, 3.5 gives (3.5 - 2) / 3 = 0.5, 7 is capped at 1 and 1 lies below the
  // band, so 0; negative values mirror this. Exchanged or negative thresholds give the same band.
  // Equal thresholds get a range of 1e-7, so 3 + 0.5e-7 lands at 0.5. A lower threshold of 0
  // becomes 1e-7, and with both at 0 the band runs from 1e-7 to 2e-7, putting 1.5e-7 in the
  // middle.
  const row rows[] = {
      {"lt 2, ut 5", 2, 5, {3.5, 7, 1, -3.5, -9, 0, 5, 1.9999, -1.9999}, {0.5, 1, 0, -0.5, -1, 0, 1, 0, 0}},
      {"exchanged thresholds", 5, 2, {3.5, 7, 1, -3.5, -9}, {0.5, 1, 0, -0.5, -1}},
      {"negative thresholds", -2, -5, {3.5, 7, 1, -3.5, -9}, {0.5, 1, 0, -0.5, -1}},
      {"equal thresholds: range 1e-7", 3, 3, {3 + 1e-7, 4, 3 + 0.5e-7, 2.99, -3 - 1e-7},
       {1, 1, 0.5, 0, -1}},
      {"lt 0 is 1e-7", 0, 1e-7 + 1, {1e-7 + 0.5, 1e-7 + 1, 0.5e-7}, {0.5, 1, 0}},
      {"both 0: 1e-7 and 2e-7", 0, 0, {1.5e-7, 2e-7, 0.9e-7, -1.5e-7}, {0.5, 1, 0, -0.5}},
      {"infinities and NaN of any pattern stay 0", 2, 5,
       {inf, -inf, nan, -nan, other_nan(1), other_nan(0x8000000000001ull)}, {0, 0, 0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::vector<double> got = scaled(r.v, r.lt, r.ut);
    // Stops this test before the loops index past a short or empty result.
    ASSERT_EQ(got.size(), r.expected.size());
    // The 1e-13 margin moves mid values by about 1e-13 / range.
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], r.expected[i], 1e-5) << i;
    // At the smallest range, 1e-7, the margin shifts a value by about 1e-6, which the 1e-5
    // tolerance covers. Results of 0 and of plus or minus 1 come from the limits of the band, so
    // they are compared exactly as well.
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (std::fabs(r.expected[i]) == 1 || r.expected[i] == 0) {
        EXPECT_EQ(got[i], r.expected[i]) << i;
      }
    }
  }
}

// The 1e-13 margin puts a value equal to lt just inside the band.
TEST_F(BandScale, ValueAtTheLowerThresholdIsInside) {
  // 2 is inside by the margin alone and scales to about 1e-13 / 3, or 3.3e-14, hence the bounds
  // below. 2 - 2e-13 is farther away than the margin and must give exactly 0. The negative values
  // test the same edge on the other tail.
  const std::vector<double> got = scaled({2, -2, 2 - 2e-13, -2 + 2e-13}, 2, 5);
  EXPECT_GT(got[0], 0);
  EXPECT_LT(got[0], 1e-13);
  EXPECT_EQ(got[1], -got[0]);
  EXPECT_EQ(got[2], 0);
  EXPECT_EQ(got[3], 0);
}

TEST_F(BandScale, TailSelector) {
  const std::vector<double> v = {3.5, -3.5, 9, -9, 0};
  // The text, the single and the pair each hold a 1 that would select the positive tail if it were
  // read, so getting both tails back proves that they were ignored.
  array_ptr one = make_scalar(1), two = make_scalar(2), three = make_scalar(3),
            four = make_scalar(4), half = make_scalar(1.5), nan_t = make_scalar(nan),
            text{mxCreateString("1")}, single = make_array(mxSINGLE_CLASS, {1, 1}, {1}),
            pair = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 1});
  // Serves as the yardstick for the selector cases: they are compared with it exactly, so choosing
  // a tail may zero values but not change the ones it keeps.
  const std::vector<double> both = scaled(v, 2, 5);
  EXPECT_EQ(scaled(v, 2, 5, three.get()), both);
  EXPECT_NEAR(both[0], 0.5, 1e-9);
  EXPECT_NEAR(both[1], -0.5, 1e-9);
  const std::vector<double> positive = scaled(v, 2, 5, one.get());
  EXPECT_EQ(positive, (std::vector<double>{both[0], 0, 1, 0, 0}));
  const std::vector<double> negative = scaled(v, 2, 5, two.get());
  EXPECT_EQ(negative, (std::vector<double>{0, both[1], 0, -1, 0}));
  // A double scalar other than 1, 2 or 3 selects neither tail, so everything is 0. 1.5 is not
  // truncated to 1.
  for (const mxArray* t : {four.get(), half.get(), nan_t.get()})
    EXPECT_EQ(scaled(v, 2, 5, t), std::vector<double>(5, 0));
  // Not a double scalar: ignored, both tails.
  for (const mxArray* t : {text.get(), single.get(), pair.get()}) EXPECT_EQ(scaled(v, 2, 5, t), both);
}

TEST_F(BandScale, OutputKeepsTheMapShape) {
  for (const std::vector<mwSize>& dims :
       {std::vector<mwSize>{3, 4, 2}, std::vector<mwSize>{5, 1}, std::vector<mwSize>{0, 3}}) {
    // The 24 fours fill the 3 x 4 x 2 map; make_array drops the surplus for the smaller shapes. 4
    // is above the upper threshold of 3, so each element must be 1, and the empty shape is checked
    // by its extents alone.
    array_ptr map = make_array(mxDOUBLE_CLASS, dims, std::vector<double>(24, 4));
    array_ptr l = make_scalar(1), u = make_scalar(3);
    outcome o = call("band_scale", {map.get(), l.get(), u.get()}, 1);
    ASSERT_TRUE(o.result.ok);
    EXPECT_EQ(mxGetClassID(o.out[0].get()), mxDOUBLE_CLASS);
    EXPECT_EQ(dims_of(o.out[0].get()), dims);
    for (double e : values_of(o.out[0].get())) EXPECT_EQ(e, 1);
  }
}

TEST_F(BandScale, OutputFailuresWithoutLeaks) {
  array_ptr map = make_array(mxDOUBLE_CLASS, {3, 3}, std::vector<double>(9, 2));
  array_ptr l = make_scalar(1), u = make_scalar(3);
  // Two failures are expected here: the output array cannot be created, or it exists but its data
  // pointer cannot be had.
  const std::set<std::string> seen = messages_under_faults("band_scale", {map.get(), l.get(), u.get()}, 1);
  EXPECT_TRUE(seen.count("Error creating first output mxArray."));
  EXPECT_TRUE(seen.count("Error getting data pointers to output mxArray."));
}

}  // namespace
