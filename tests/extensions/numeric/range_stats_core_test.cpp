// range_statistics and range_mode on typed arrays of every class.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "numeric/range_stats.h"

namespace marlin::ext {
namespace {

// Checks range_statistics and range_mode by feeding small arrays through stats_of and comparing
// the six doubles that come back: minimum, maximum, mean, the 1-based positions of the two
// extremes, and the variance. Worked cases compare by value through expect_same, while longer
// random data is compared bit by bit with serial_welford, a plain one-element-at-a-time reference.
// In the modes used here, adding 1 asks for the variance and adding 4 leaves NaN and infinities
// out, so 5 does both. The host's NaN is handed over as a bit pattern, which is why bits_of and
// host_nan come before the helpers.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// Comparing bits tells apart what == cannot: 0.0 and -0.0 compare equal, and a NaN never equals
// itself.
std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
const std::uint64_t host_nan = bits_of(nan);

template <class T>
std::vector<double> stats_of(class_id cls, std::vector<T> values, int mode, bool second = false) {
  // The view only borrows the storage of values, which is a by-value parameter so that it is
  // mutable and outlives the call.
  typed_array x{cls, {1, values.size()}, values.data()};
  // The -7 filler occurs in no worked row, so an entry left unwritten fails the comparison.
  std::vector<double> out(6, -7);
  range_statistics(x, mode, second, host_nan, out.data());
  return out;
}

// Equal as values, NaN matching NaN.
void expect_same(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so the sign of a zero in a wanted row is not tested;
    // that needs signbit or bits_of.
    if (std::isnan(want[i]))
      EXPECT_TRUE(std::isnan(got[i])) << i;
    else
      EXPECT_EQ(got[i], want[i]) << i;
  }
}

TEST(RangeStatistics, HandWorkedCases) {
  struct row {
    std::vector<double> x;
    int mode;
    std::vector<double> want;
  };
  // Row two: the sum is 14, the mean 2.8, the squared deviations add up to 12.8, and 12.8 / 4 is
  // 3.2. Skipped elements still count for positions, so 3 in {1, nan, 3} is at 3. When nothing is
  // kept, the extremes stay at inf and -inf and both positions are one past the end, 3 for two
  // elements. The mean is then NaN in mode 4 but 0 in mode 5, where the variance is 0 / -1.
  const row rows[] = {
      {{3, 1, 4, 1, 5}, 0, {1, 5, 2.8, 2, 5, 0}},
      {{3, 1, 4, 1, 5}, 1, {1, 5, 2.8, 2, 5, 3.2}},
      {{1, nan, 3}, 0, {1, 3, nan, 1, 3, 0}},
      {{1, nan, 3}, 4, {1, 3, 2, 1, 3, 0}},
      {{1, nan, 3}, 5, {1, 3, 2, 1, 3, 2}},
      {{-inf, 2, inf}, 4, {2, 2, 2, 2, 2, 0}},
      {{-inf, 2, inf}, 0, {-inf, inf, nan, 1, 3, 0}},
      {{7}, 1, {7, 7, 7, 1, 1, nan}},
      {{nan, nan}, 0, {inf, -inf, nan, 3, 3, 0}},
      {{nan, nan}, 4, {inf, -inf, nan, 3, 3, 0}},
      {{nan, inf}, 5, {inf, -inf, 0, 3, 3, -0.0}},
      {{2, 2, -0.0, 0.0, 2}, 0, {-0.0, 2, 1.2, 3, 1, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " first " << r.x[0]);
    expect_same(stats_of(class_id::float64, r.x, r.mode), r.want);
  }
  // The first extreme in storage order stays, with its own sign of zero.
  EXPECT_TRUE(std::signbit(stats_of(class_id::float64, std::vector<double>{-0.0, 0.0}, 0)[0]));
  EXPECT_FALSE(std::signbit(stats_of(class_id::float64, std::vector<double>{0.0, -0.0}, 0)[0]));
}

TEST(RangeStatistics, OnlyTheHostNaNIsPassedOver) {
  std::uint64_t other_bits = host_nan | 1;  // another quiet NaN payload
  double other;
  std::memcpy(&other, &other_bits, sizeof other);
  const std::vector<double> r = stats_of(class_id::float64, std::vector<double>{1, other, 3}, 4);
  // The extremes below are still 1 and 3 because every ordered comparison with a NaN is false.
  EXPECT_TRUE(std::isnan(r[2]));  // counted, so the mean is NaN
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], 3);
}

TEST(RangeStatistics, EmptyInput) {
  // With no elements both positions are 0, not one past the end as for an array whose elements are
  // all skipped. The second flag turns the last entry into NaN even though the mode asks for no
  // variance.
  typed_array empty{class_id::text, {0, 3}, nullptr};
  std::vector<double> out(6);
  range_statistics(empty, 0, false, host_nan, out.data());
  expect_same(out, {inf, -inf, nan, 0, 0, 0});
  range_statistics(empty, 0, true, host_nan, out.data());
  expect_same(out, {inf, -inf, nan, 0, 0, nan});
}

TEST(RangeStatistics, EveryClassConvertsExactly) {
  // The values sit at the edges of each class, so a wrong width or signedness shows. Here the mean
  // is 2147483648 and both deviations are 2147483647 in size, so the variance is twice that square
  // over 1.
  expect_same(stats_of(class_id::uint32, std::vector<std::uint32_t>{4294967295u, 1}, 1),
              {1, 4294967295.0, 2147483648.0, 2, 1, 2.0 * 2147483647.0 * 2147483647.0});
  expect_same(stats_of(class_id::int8, std::vector<std::int8_t>{-128, 127, 0}, 0),
              {-128, 127, -1.0 / 3, 1, 2, 0});
  expect_same(stats_of(class_id::uint8, std::vector<std::uint8_t>{255, 0}, 0),
              {0, 255, 127.5, 2, 1, 0});
  expect_same(stats_of(class_id::int16, std::vector<std::int16_t>{-32768, 5}, 0),
              {-32768, 5, -16381.5, 1, 2, 0});
  expect_same(stats_of(class_id::uint16, std::vector<std::uint16_t>{65535, 65535}, 0),
              {65535, 65535, 65535, 1, 1, 0});
  expect_same(stats_of(class_id::int32, std::vector<std::int32_t>{-2147483647 - 1, 3}, 0),
              {-2147483648.0, 3, -1073741822.5, 1, 2, 0});
  expect_same(stats_of(class_id::logical, std::vector<std::uint8_t>{0, 1, 1}, 0),
              {0, 1, 2.0 / 3, 1, 2, 0});
  expect_same(stats_of(class_id::float32, std::vector<float>{0.1f, std::nanf(""), 2.5f}, 4),
              {static_cast<double>(0.1f), 2.5, (static_cast<double>(0.1f) + 2.5) / 2, 1, 3, 0});
}

TEST(RangeStatistics, WelfordAgainstATwoPassComputation) {
  std::mt19937 gen(2);
  // A mean far larger than the spread makes a variance taken from raw sums of squares lose digits,
  // so this data exposes rounding trouble that small values would hide.
  std::normal_distribution<double> value(1e6, 3);
  std::vector<double> x(5000);
  for (double& v : x) v = value(gen);
  const std::vector<double> r = stats_of(class_id::float64, x, 1);
  long double mean = 0;
  for (double v : x) mean += v;
  mean /= x.size();
  long double ss = 0;
  for (double v : x) ss += (v - mean) * (v - mean);
  EXPECT_NEAR(r[2], static_cast<double>(mean), 1e-9);
  EXPECT_NEAR(r[5], static_cast<double>(ss / (x.size() - 1)), 1e-6);
}

// The serial update, element by element, as the mean is defined.
template <class T>
std::vector<double> serial_welford(const std::vector<T>& x) {
  double minimum = inf, maximum = -inf, mean = 0, m2 = 0, count = 0;
  // Zero can mean "not found" because positions start at 1.
  double min_at = 0, max_at = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double v = static_cast<double>(x[i]);
    count += 1;
    // d must be taken before the mean moves, and m2 needs both the old and the new mean. For {2,
    // 4}: d is 2 and m2 stays 0, then d is 2, the mean becomes 3, m2 becomes 2, and the variance
    // is 2 / 1.
    const double d = v - mean;
    mean = mean + d / count;
    m2 = m2 + d * (v - mean);
    if (v > maximum) maximum = v, max_at = static_cast<double>(i + 1);
    if (v < minimum) minimum = v, min_at = static_cast<double>(i + 1);
  }
  const double none = static_cast<double>(x.size() + 1);
  return {minimum, maximum, mean, min_at != 0 ? min_at : none, max_at != 0 ? max_at : none,
          m2 / (count - 1)};
}

template <class T>
void expect_serial_bits(class_id cls, const std::vector<T>& x) {
  // A NaN's sign is the compiler's choice of operand order, not the data's.
  const std::vector<double> got = stats_of(cls, x, 1), want = serial_welford(x);
  for (int i = 0; i < 6; ++i) {
    // Only a pair of NaNs is let through; a NaN on one side alone still fails on its bits.
    if (!std::isnan(want[i]) || !std::isnan(got[i]))
      EXPECT_EQ(bits_of(got[i]), bits_of(want[i])) << "entry " << i << ": " << got[i] << " " << want[i];
  }
}

TEST(RangeStatistics, WelfordBitsEqualTheSerialUpdate) {
  // Lengths about the 64-element blocks the mean's chain is run ahead in;
  // data whose mean stays near zero (the prediction misses often), far from
  // it, alternating signs, spread over many magnitudes, with NaN and Inf.
  std::mt19937 gen(9);
  std::normal_distribution<double> normal;
  const std::size_t lengths[] = {1, 2, 63, 64, 65, 127, 128, 129, 1000, 4099, 70000};
  for (std::size_t n : lengths)
    for (int shape = 0; shape < 6; ++shape) {
      SCOPED_TRACE(testing::Message() << "n " << n << " shape " << shape);
      std::vector<double> x(n);
      for (std::size_t i = 0; i < n; ++i) {
        const double z = normal(gen);
        switch (shape) {
          case 0: x[i] = z; break;
          case 1: x[i] = 1e6 + z; break;
          case 2: x[i] = (i % 2 ? -1.0 : 1.0) * (1 + 1e-3 * z); break;
          case 3: x[i] = std::ldexp(z, static_cast<int>(40 * normal(gen))); break;
          // For n = 1 both tests hit index 0 and the NaN wins; from n = 2 on, the infinity comes
          // before the NaN.
          case 4: x[i] = i == n / 2 ? nan : (i == n / 3 ? inf : z); break;
          // Rounding to small whole numbers gives many ties, which tests that the first position
          // is kept.
          default: x[i] = std::round(3 * z); break;
        }
      }
      expect_serial_bits(class_id::float64, x);
      std::vector<float> single(x.begin(), x.end());
      expect_serial_bits(class_id::float32, single);
      std::vector<std::int16_t> whole(n);
      for (std::size_t i = 0; i < n; ++i) whole[i] = static_cast<std::int16_t>(std::fmod(x[i], 3e4));
      if (shape != 4) expect_serial_bits(class_id::int16, whole);
    }
}

TEST(RangeMode, MaskedByClassAndIgnoredOutsideItsRange) {
  struct row {
    class_id cls;
    bool usable;
    double value;
    int mode;
  };
  // The value is cut to a whole number and masked: 7 gives 5 for floating classes but 1 for int8
  // and logical, where the skip bit has no use. The range is judged before the cut, since 7.5 and
  // -0.5 give 0 and not 5 or a rounded zero's neighbour. 9 is refused outright, as masking alone
  // would leave 1.
  const row rows[] = {
      {class_id::float64, true, 1, 1},   {class_id::float64, true, 4, 4},
      {class_id::float64, true, 5.9, 5}, {class_id::float64, true, 7, 5},
      {class_id::float64, true, 2, 0},   {class_id::float32, true, 6, 4},
      {class_id::int8, true, 4, 0},      {class_id::int8, true, 5, 1},
      {class_id::logical, true, 7, 1},   {class_id::float64, true, 9, 0},
      {class_id::float64, true, -1, 0},  {class_id::float64, true, 7.5, 0},
      {class_id::float64, false, 1, 0},  {class_id::float64, true, -0.5, 0},
  };
  for (const row& r : rows)
    EXPECT_EQ(range_mode(r.cls, r.usable, r.value), r.mode)
        << static_cast<int>(r.cls) << " " << r.value;
}

}  // namespace
}  // namespace marlin::ext
