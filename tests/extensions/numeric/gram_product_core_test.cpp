// gram_matrix against the plain triple loop, bit for bit.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "numeric/gram_product.h"

namespace marlin::ext {
namespace {

// The reference fixes the order of additions: k rises from 0 and each sum starts at 0.0. Only j >=
// i is summed and then mirrored, so both halves hold identical bits.
std::vector<double> triple_loop(std::size_t m, std::size_t n, const std::vector<double>& x) {
  std::vector<double> g(n * n);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j) {
      double s = 0.0;
      for (std::size_t k = 0; k < m; ++k) s += x[k + i * m] * x[k + j * m];
      g[i + j * n] = g[j + i * n] = s;
    }
  return g;
}

TEST(GramMatrix, EqualsTheTripleLoopBitForBit) {
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> value(-3, 3);
  // The row counts sit just below, at and just above 256, and the column counts include many that
  // are not multiples of 4 or 8, so leftover rows and columns are exercised.
  const std::size_t rows[] = {1, 2, 7, 255, 256, 257, 1100};
  const std::size_t cols[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 33, 130};
  for (std::size_t m : rows)
    for (std::size_t n : cols) {
      SCOPED_TRACE(testing::Message() << m << "x" << n);
      std::vector<double> x(m * n);
      // The exponent is truncated from a value between -30 and 30, so terms differ hugely in size
      // and a changed order of additions shows up in the low bits. The two draws may be evaluated
      // in either order, which is harmless because both algorithms read the same x.
      for (double& v : x) v = value(gen) * std::exp2(static_cast<int>(value(gen) * 10));
      // The fill of 7 exposes an entry that gram_matrix fails to write.
      std::vector<double> g(n * n, 7.0);
      gram_matrix(m, n, x.data(), g.data());
      const std::vector<double> expected = triple_loop(m, n, x);
      // Comparing bytes is stricter than ==, which would accept -0.0 for 0.0.
      EXPECT_EQ(std::memcmp(g.data(), expected.data(), g.size() * sizeof(double)), 0);
      for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(g[i + j * n], g[j + i * n]);
    }
}

TEST(GramMatrix, ManyColumnsAreSummedInGroupsWithTheSameBits) {
  std::mt19937 gen(12);
  std::uniform_real_distribution<double> value(-1, 1);
  // 803 is odd, so the last group of columns cannot be a full one for any even width.
  const std::size_t m = 19, n = 803;  // several groups of panels
  std::vector<double> x(m * n);
  for (double& v : x) v = value(gen);
  std::vector<double> g(n * n);
  gram_matrix(m, n, x.data(), g.data());
  const std::vector<double> expected = triple_loop(m, n, x);
  EXPECT_EQ(std::memcmp(g.data(), expected.data(), g.size() * sizeof(double)), 0);
}

TEST(GramMatrix, EmptyShapes) {
  std::vector<double> g(9, 5.0);
  // With m = 0 there is nothing to read, so a null input is allowed, but the nine entries must
  // still be overwritten with zeros.
  gram_matrix(0, 3, nullptr, g.data());
  EXPECT_EQ(g, std::vector<double>(9, 0.0));
  gram_matrix(4, 0, nullptr, nullptr);  // nothing to write
}

TEST(GramMatrix, SmallCaseByHand) {
  // X = [1 2; 3 4; 5 6]: X'X = [35 44; 44 56].
  const std::vector<double> x = {1, 3, 5, 2, 4, 6};
  std::vector<double> g(4);
  gram_matrix(3, 2, x.data(), g.data());
  EXPECT_EQ(g, (std::vector<double>{35, 44, 44, 56}));
}

}  // namespace
}  // namespace marlin::ext
