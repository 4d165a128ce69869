// pair_signs against the layout written out element by element, and the
// sum of sign products against Kendall's tau-a counted directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "numeric/rank_concordance.h"

namespace marlin::ext {
namespace {

using dims_t = std::vector<std::size_t>;

// Checks pair_signs, which writes the sign of later minus earlier for each pair along one
// dimension. signs_of sizes the output with pair_sign_extents and runs the function; reference
// builds the same layout with plain loops, and the two must match exactly over many shapes and
// classes. NaN and signed zero are checked by bit pattern through bits_of, as comparing values
// cannot tell them apart. Dimensions are 0-based here, unlike in the module's argument.
std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
const std::uint64_t host_nan = bits_of(std::numeric_limits<double>::quiet_NaN());

// An extent of 0 gives 0, and an empty list gives 1.
std::size_t count_of(const dims_t& d) {
  std::size_t n = 1;
  for (std::size_t e : d) n *= e;
  return n;
}

template <class T>
std::vector<double> signs_of(class_id cls, const std::vector<T>& x, const dims_t& dims,
                             std::size_t d) {
  // 99 is no possible sign, so an element left unwritten shows up. The class passed in has to
  // match T, since only a bare data pointer goes on.
  std::vector<double> out(count_of(pair_sign_extents(dims, d)), 99.0);
  pair_signs(cls, x.data(), dims, d, host_nan, out.data());
  return out;
}

// Element (o, a, t) at o + a S + t S N, pair p at o + p S + t S P.
std::vector<double> reference(const std::vector<double>& x, const dims_t& dims, std::size_t d) {
  // s is the stride of dimension d, the product of the extents before it; t_count is the number of
  // blocks after it. For {3, 4, 5} and d = 1 they are 3 and 5, with 6 pairs per line.
  std::size_t s = 1, t_count = 1;
  for (std::size_t i = 0; i < d; ++i) s *= dims[i];
  for (std::size_t i = d + 1; i < dims.size(); ++i) t_count *= dims[i];
  const std::size_t n = dims[d], p_count = n * (n - 1) / 2;
  std::vector<double> out(s * p_count * t_count);
  for (std::size_t t = 0; t < t_count; ++t)
    for (std::size_t o = 0; o < s; ++o) {
      // p runs on across both inner loops, which fixes the order (0,1), (0,2), ..., (1,2), and
      // restarts for each line.
      std::size_t p = 0;
      // Written as a + 1 < n because n - 1 would wrap for an unsigned n of 0.
      for (std::size_t a = 0; a + 1 < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b, ++p) {
          const double diff = x[o + b * s + t * s * n] - x[o + a * s + t * s * n];
          out[o + p * s + t * s * p_count] = diff < 0 ? -1 : (diff > 0 ? 1 : 0);
        }
    }
  return out;
}

TEST(PairSigns, HandWorkedCases) {
  EXPECT_EQ(signs_of(class_id::float64, std::vector<double>{3, 1, 2}, {1, 3}, 1),
            (std::vector<double>{-1, -1, 1}));
  EXPECT_EQ(signs_of(class_id::float64, std::vector<double>{3, 1, 2}, {3, 1}, 0),
            (std::vector<double>{-1, -1, 1}));
  EXPECT_EQ(pair_sign_extents({3, 1}, 1), (dims_t{3, 0}));
  // 2 x 3, dim 2: rows [1 3 2] and [5 5 4] -> pairs (0,1), (0,2), (1,2).
  EXPECT_EQ(signs_of(class_id::float64, std::vector<double>{1, 5, 3, 5, 2, 4}, {2, 3}, 1),
            (std::vector<double>{1, 0, 1, -1, -1, -1}));
  EXPECT_EQ(signs_of(class_id::uint32, std::vector<std::uint32_t>{0, 4294967295u}, {2, 1}, 0),
            (std::vector<double>{1}));
  // -128 - 127 is -255, which would wrap to 1 in int8 and turn the sign round.
  EXPECT_EQ(signs_of(class_id::int8, std::vector<std::int8_t>{127, -128}, {2, 1}, 0),
            (std::vector<double>{-1}));
}

TEST(PairSigns, LayoutOfEveryDimensionAndClass) {
  std::mt19937 gen(6);
  // Whole numbers this small are exact in each class used, so one reference serves them all.
  std::uniform_int_distribution<int> value(-4, 4);  // many ties
  const struct {
    dims_t dims;
    std::size_t d;
  } cases[] = {{{7, 1}, 0},    {{1, 9}, 1},    {{5, 6}, 0},     {{5, 6}, 1},
               {{3, 4, 5}, 0}, {{3, 4, 5}, 1}, {{3, 4, 5}, 2},  {{2, 3, 2, 4}, 2},
               {{4, 1, 3}, 1}, {{6, 2}, 1},    {{33, 2, 3}, 0}, {{3, 17, 2}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dims " << c.dims.size() << " d " << c.d);
    std::vector<double> x(count_of(c.dims));
    for (double& v : x) v = value(gen);
    const std::vector<double> want = reference(x, c.dims, c.d);
    EXPECT_EQ(signs_of(class_id::float64, x, c.dims, c.d), want);
    EXPECT_EQ(signs_of(class_id::float32, std::vector<float>(x.begin(), x.end()), c.dims, c.d),
              want);
    EXPECT_EQ(signs_of(class_id::int16, std::vector<std::int16_t>(x.begin(), x.end()), c.dims, c.d),
              want);
    EXPECT_EQ(signs_of(class_id::int32, std::vector<std::int32_t>(x.begin(), x.end()), c.dims, c.d),
              want);
  }
}

TEST(PairSigns, LargeOutputsWrittenPastTheCacheHaveTheSameValues) {
  std::mt19937 gen(13);
  std::uniform_int_distribution<int> value(-50, 50);
  const struct {
    dims_t dims;
    std::size_t d;
  } cases[] = {{{1, 2049}, 1}, {{3, 1201}, 1}, {{1201, 3}, 0}};
  for (const auto& c : cases) {
    std::vector<double> x(count_of(c.dims));
    for (double& v : x) v = value(gen);
    EXPECT_EQ(signs_of(class_id::float64, x, c.dims, c.d), reference(x, c.dims, c.d));
  }
}

TEST(PairSigns, NaNAndSignedZeroDifferences) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::uint64_t other_bits = host_nan | 1;
  double other;
  std::memcpy(&other, &other_bits, sizeof other);
  const std::vector<double> x = {1, nan, -0.0, 0.0, other};
  const std::vector<double> r = signs_of(class_id::float64, x, {5, 1}, 0);
  // Pairs: (0,1) nan, (0,2) -1, (0,3) -1, (0,4) other NaN, (1,2) nan, (1,3) nan,
  // (1,4) nan - other, (2,3) 0 - -0 = +0, (2,4), (3,4).
  ASSERT_EQ(r.size(), 10u);
  // A difference with the host's NaN pattern becomes +0.0; comparing bits also rules out -0.0.
  EXPECT_EQ(bits_of(r[0]), bits_of(0.0));
  EXPECT_EQ(r[1], -1);
  EXPECT_EQ(r[2], -1);
  EXPECT_TRUE(std::isnan(r[3]));  // another NaN pattern is kept
  // Index 7 is pair (2,3): four pairs start at element 0 and three at element 1.
  EXPECT_EQ(bits_of(r[7]), bits_of(0.0));
  const std::vector<double> z =
      signs_of(class_id::float64, std::vector<double>{0.0, -0.0}, {2, 1}, 0);
  EXPECT_EQ(bits_of(z[0]), bits_of(-0.0));  // -0.0 - 0.0 is kept as -0.0
}

TEST(PairSigns, SumOfProductsIsKendallsTauA) {
  std::mt19937 gen(9);
  std::uniform_int_distribution<int> value(0, 20);
  for (std::size_t n : {2u, 3u, 10u, 57u}) {
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
      x[i] = value(gen);
      y[i] = value(gen);
    }
    const std::vector<double> sx = signs_of(class_id::float64, x, {n, 1}, 0);
    const std::vector<double> sy = signs_of(class_id::float64, y, {n, 1}, 0);
    double sum = 0;
    // Both sign vectors list pairs in the same order, so index p means the same pair in each. A
    // product is 1 for a concordant pair, -1 for a discordant one and 0 for a tie, so the sum is
    // concordant minus discordant.
    for (std::size_t p = 0; p < sx.size(); ++p) sum += sx[p] * sy[p];
    long concordant = 0, discordant = 0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < i; ++j) {
        const double prod = (x[i] - x[j]) * (y[i] - y[j]);
        concordant += prod > 0;
        discordant += prod < 0;
      }
    // Tied pairs stay in the divisor, as tau-a requires, and 2.0 makes the division a floating
    // one.
    const double pairs = n * (n - 1) / 2.0;
    EXPECT_DOUBLE_EQ(sum / pairs, (concordant - discordant) / pairs) << n;
  }
}

TEST(PairCount, HalfOfNTimesNMinusOne) {
  EXPECT_EQ(pair_count(0), 0u);
  EXPECT_EQ(pair_count(1), 0u);
  EXPECT_EQ(pair_count(2), 1u);
  EXPECT_EQ(pair_count(500), 124750u);
  // The product 65536 * 65535 = 4294901760 is beyond a signed 32-bit integer before it is halved.
  EXPECT_EQ(pair_count(65536), 2147450880u);
}

}  // namespace
}  // namespace marlin::ext
