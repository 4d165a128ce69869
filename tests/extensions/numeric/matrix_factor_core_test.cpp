// factor_svd and factor_matrix without a host: the factors against the
// definition of the decomposition, the singular values against a one-sided
// Jacobi decomposition, and every bit against a plain transcription of the
// algorithm that applies each rotation at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "numeric/matrix_factor.h"

namespace marlin::ext {
namespace {

using matrix = std::vector<double>;  // column-major

// Fails the n-th allocation from now (1-based); 0 never.
class failing_allocator final : public work_allocator {
 public:
  explicit failing_allocator(int fail_at = 0) : fail_at_(fail_at) {}
  void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
    // Counting before comparing makes the first request number 1, so a fail_at_ of 0 never
    // matches. Just one request fails: with 2, the first and third succeed.
    ++attempts_;
    if (attempts_ == fail_at_) return nullptr;
    ++live_;
    return heap_.allocate_zeroed(count, size);
  }
  void free(void* block) noexcept override {
    // Freeing null leaves live_ alone, so a caller may release a block it failed to get without
    // pushing the balance below zero.
    if (block == nullptr) return;
    --live_;
    heap_.free(block);
  }
  int attempts() const { return attempts_; }
  int live() const { return live_; }

 private:
  heap_allocator heap_;
  int fail_at_;
  int attempts_ = 0;
  int live_ = 0;
};

// ---- a plain transcription: every rotation applied when it is formed ----

int reference_svd(int m, int n, double eps, const double* a, double* q, double* u, double* v) {
  // Holds the superdiagonal: e[i] couples columns i - 1 and i, and e[0] stays 0 because g starts
  // at 0. During the reduction the entries past i also serve as scratch space.
  std::vector<double> e(n, 0.0);
  auto U = [&](int r, int c) -> double& { return u[r + c * m]; };
  auto V = [&](int r, int c) -> double& { return v[r + c * n]; };
  // The work is done in place in the first n columns of u, which needs m >= n. Columns n to m - 1
  // must arrive as zeros: later steps set their diagonal and their first n rows, but not the other
  // entries below row n.
  std::copy(a, a + m * n, u);
  double g = 0, x = 0, s, f, h;
  for (int i = 0; i < n; ++i) {
    const int l = i + 1;
    e[i] = g;
    s = 0;
    for (int j = i; j < m; ++j) s += U(j, i) * U(j, i);
    if (s == 0) {
      g = 0;
    } else {
      // Reflects column i onto its diagonal entry. Giving g the sign opposite to f makes f - g add
      // magnitudes instead of cancelling, and keeps h negative, so the divisions by h are defined.
      // For the column (3, 4): s = 25, g = -5, h = -40 and the stored vector is (8, 4); applied to
      // (3, 4) it would give (-5, 0).
      f = U(i, i);
      g = f >= 0 ? -std::sqrt(s) : std::sqrt(s);
      h = f * g - s;
      U(i, i) = f - g;
      for (int j = l; j < n; ++j) {
        s = 0;
        for (int k = i; k < m; ++k) s += U(k, i) * U(k, j);
        f = s / h;
        for (int k = i; k < m; ++k) U(k, j) += f * U(k, i);
      }
    }
    q[i] = g;
    s = 0;
    // Does the same for the row to the right of the diagonal. In the last column l equals n, the
    // sum is empty and g becomes 0, so U(i, l) is not read outside the matrix.
    for (int j = l; j < n; ++j) s += U(i, j) * U(i, j);
    if (s == 0) {
      g = 0;
    } else {
      f = U(i, l);
      g = f >= 0 ? -std::sqrt(s) : std::sqrt(s);
      h = f * g - s;
      U(i, l) = f - g;
      // The scaled row vector is parked in e[l] onwards. That is harmless because each of these
      // entries is overwritten with its real value when the outer loop reaches it.
      for (int j = l; j < n; ++j) e[j] = U(i, j) / h;
      for (int j = l; j < m; ++j) {
        s = 0;
        for (int k = l; k < n; ++k) s += U(j, k) * U(i, k);
        for (int k = l; k < n; ++k) U(j, k) += s * e[k];
      }
    }
    // The largest |q[i]| + |e[i]| measures the size of the bidiagonal matrix, and the convergence
    // tolerance is taken relative to it.
    x = std::max(x, std::fabs(q[i]) + std::fabs(e[i]));
  }
  // Builds V from the last row vector back to the first. On entry g is 0 from the final reduction
  // step, so the first pass only writes the unit corner; after that g = e[i] hands each pass the
  // value that belongs to the row above.
  for (int i = n - 1; i >= 0; --i) {
    const int l = i + 1;
    if (g != 0) {
      // U(i, l) * g is the h of the reduction again, since (f - g) * g = f * g - s when g * g = s.
      // The stored row therefore suffices to apply the reflection.
      for (int j = l; j < n; ++j) V(j, i) = U(i, j) / (U(i, l) * g);
      for (int j = l; j < n; ++j) {
        s = 0;
        for (int k = l; k < n; ++k) s += U(i, k) * V(k, j);
        for (int k = l; k < n; ++k) V(k, j) += s * V(k, i);
      }
    }
    for (int j = l; j < n; ++j) V(i, j) = V(j, i) = 0;
    V(i, i) = 1;
    g = e[i];
  }
  for (int i = n; i < m; ++i) U(i, i) = 1;
  // Expands the column vectors stored in U into the full m x m factor, last to first, so each
  // vector is still intact when its turn comes.
  for (int i = n - 1; i >= 0; --i) {
    const int l = i + 1;
    g = q[i];
    for (int j = l; j < m; ++j) U(i, j) = 0;
    if (g != 0) {
      h = U(i, i) * g;
      for (int j = l; j < m; ++j) {
        s = 0;
        for (int k = l; k < m; ++k) s += U(k, i) * U(k, j);
        f = s / h;
        for (int k = i; k < m; ++k) U(k, j) += f * U(k, i);
      }
      // Column i of a reflection is the unit vector plus the stored vector over g. Continuing with
      // (8, 4) and g = -5, this gives (-1.6, -0.8), and adding 1 on the diagonal leaves (-0.6,
      // -0.8), which is (3, 4) / -5.
      for (int j = i; j < m; ++j) U(j, i) /= g;
    } else {
      for (int j = i; j < m; ++j) U(j, i) = 0;
    }
    U(i, i) += 1;
  }
  const double tol = eps * x;
  for (int k = n - 1; k >= 0; --k) {
    for (int its = 0;; ++its) {
      int l = k;
      bool cancel = false;
      // Looks upwards from k for the start of the block still coupled to q[k]. A negligible e[l]
      // splits the matrix there; a negligible q[l - 1] means e[l] has to be rotated away first.
      // With l down to 0 the block starts at the first column.
      for (; l > 0; --l) {
        if (std::fabs(e[l]) <= tol) break;
        if (std::fabs(q[l - 1]) <= tol) {
          cancel = true;
          break;
        }
      }
      if (cancel) {
        // Removes e[l] by rotating column l - 1 of U against columns l to k. Each rotation pushes
        // the leftover f one place to the right, and the loop stops early once f is negligible. V
        // takes no part.
        double c = 0;
        s = 1;
        for (int i = l; i <= k; ++i) {
          f = s * e[i];
          e[i] = c * e[i];
          if (std::fabs(f) <= tol) break;
          g = q[i];
          h = std::sqrt(g * g + f * f);
          q[i] = h;
          c = g / h;
          s = -f / h;
          for (int j = 0; j < m; ++j) {
            const double y = U(j, l - 1), z = U(j, i);
            U(j, l - 1) = y * c + z * s;
            U(j, i) = -y * s + z * c;
          }
        }
      }
      double z = q[k];
      if (l == k) {
        // The block has shrunk to one value, so q[k] is final. A negative one is made positive by
        // negating its column of V too, which leaves the product U S V' unchanged.
        if (z < 0) {
          q[k] = -z;
          for (int j = 0; j < n; ++j) V(j, k) = -V(j, k);
        }
        break;
      }
      // Tested after the convergence check, so a value that settles on the last permitted step
      // still counts. The returned k is at least 1, because k = 0 always has l == k and leaves
      // above; a failure therefore cannot be mistaken for the 0 of success.
      if (its == svd_step_budget) return k;
      double xx = q[l], y = q[k - 1];
      g = e[k - 1];
      h = e[k];
      // Derives the shift from the bottom 2 x 2 corner of the block. Below, the sign test on f
      // adds numbers of equal sign, so the divisor does not suffer from cancellation.
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = std::sqrt(f * f + 1);
      f = ((xx - z) * (xx + z) + h * (y / (f < 0 ? f - g : f + g) - h)) / xx;
      double c = 1;
      s = 1;
      // Sweeps the shift down the block. Each step rotates columns i - 1 and i of V, which creates
      // an entry below the diagonal, then the same columns of U to remove it, which passes a new
      // one to the next step. The order of these assignments matters for the bitwise comparison.
      for (int i = l + 1; i <= k; ++i) {
        g = e[i];
        y = q[i];
        h = s * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        e[i - 1] = z;
        c = f / z;
        s = h / z;
        f = xx * c + g * s;
        g = -xx * s + g * c;
        h = y * s;
        y = y * c;
        for (int j = 0; j < n; ++j) {
          const double x1 = V(j, i - 1), z1 = V(j, i);
          V(j, i - 1) = x1 * c + z1 * s;
          V(j, i) = -x1 * s + z1 * c;
        }
        z = std::sqrt(f * f + h * h);
        q[i - 1] = z;
        c = f / z;
        s = h / z;
        f = c * g + s * y;
        xx = -s * g + c * y;
        for (int j = 0; j < m; ++j) {
          const double y1 = U(j, i - 1), z1 = U(j, i);
          U(j, i - 1) = y1 * c + z1 * s;
          U(j, i) = -y1 * s + z1 * c;
        }
      }
      // The sweep leaves the top of the block uncoupled and stores the new last pair; the next
      // pass of the its loop tests them again.
      e[l] = 0;
      e[k] = f;
      q[k] = xx;
    }
  }
  return 0;
}

// ---- independent checks ----------------------------------------------------

// Exponent that brings the largest magnitude of a near 1, so the checks
// below neither overflow nor underflow.
int exponent_of(const matrix& a) {
  double largest = 0;
  for (double v : a) largest = std::max(largest, std::fabs(v));
  // Zero has no exponent, so a zero matrix gets scale 0. A largest magnitude of 6 gives 2, and
  // scaling by 2^-2 makes it 1.5.
  return largest == 0 ? 0 : std::ilogb(largest);
}

// Frobenius norm of a scaled by 2^-scale.
double frobenius(const matrix& a, int scale) {
  double s = 0;
  // Scaling comes before squaring: the square of 1e200 overflows a double and that of 1e-200
  // vanishes.
  for (double v : a) s += std::ldexp(v, -scale) * std::ldexp(v, -scale);
  return std::sqrt(s);
}

// Singular values by one-sided Jacobi rotations on a copy, sorted.
std::vector<double> jacobi_singular_values(int m, int n, const matrix& x, int scale) {
  matrix a = x;
  for (double& v : a) v = std::ldexp(v, -scale);
  if (m < n) {  // work on the transpose so columns are the short side
    a.assign(x.size(), 0);
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < n; ++c) a[c + r * n] = std::ldexp(x[r + c * m], -scale);
    // After the swap n is the smaller dimension, so the number of values returned matches the
    // length of the diagonal of S. Transposing does not change them.
    std::swap(m, n);
  }
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false;
    for (int p = 0; p < n; ++p)
      for (int r = p + 1; r < n; ++r) {
        double alpha = 0, beta = 0, gamma = 0;
        for (int k = 0; k < m; ++k) {
          alpha += a[k + p * m] * a[k + p * m];
          beta += a[k + r * m] * a[k + r * m];
          gamma += a[k + p * m] * a[k + r * m];
        }
        // Skips pairs that are already orthogonal to within rounding. The test for an exact 0 also
        // covers zero columns and protects the division by gamma below.
        if (gamma == 0 || std::fabs(gamma) <= 1e-17 * std::sqrt(alpha * beta)) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2 * gamma);
        // Takes the smaller of the two tangents that make the columns orthogonal, so the angle is
        // at most 45 degrees. For columns (1, 0) and (1, 1): alpha = 1, beta = 2, gamma = 1, zeta
        // = 0.5 and t is about 0.618, which solves 1 - t - t * t = 0.
        const double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const double c = 1 / std::sqrt(1 + t * t), s = c * t;
        for (int k = 0; k < m; ++k) {
          const double ap = a[k + p * m], ar = a[k + r * m];
          a[k + p * m] = c * ap - s * ar;
          a[k + r * m] = s * ap + c * ar;
        }
      }
    if (!rotated) break;
  }
  std::vector<double> sv(n);
  // Once the columns are mutually orthogonal, their lengths are the singular values; the scale is
  // put back here.
  for (int c = 0; c < n; ++c) {
    double s = 0;
    for (int k = 0; k < m; ++k) s += a[k + c * m] * a[k + c * m];
    sv[c] = std::ldexp(std::sqrt(s), scale);
  }
  std::sort(sv.begin(), sv.end());
  return sv;
}

// The full-size decomposition, column-major: u is m x m, s is m x n and v is n x n.
struct factors {
  matrix u, s, v;
  matrix_factor_outcome outcome;
};

factors factor(int m, int n, const matrix& x) {
  factors f{matrix(m * m, 0), matrix(m * n, 0), matrix(n * n, 0), {}};
  failing_allocator memory;
  f.outcome = factor_matrix(m, n, x.data(), f.u.data(), f.s.data(), f.v.data(), memory);
  // Checked whatever the outcome, so calls that end in non-convergence must give back their memory
  // as well.
  EXPECT_EQ(memory.live(), 0);
  return f;
}

// Largest |A'A - I|.
double orthogonality_error(int n, const matrix& a) {
  double worst = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += a[k + i * n] * a[k + j * n];
      worst = std::max(worst, std::fabs(s - (i == j ? 1 : 0)));
    }
  return worst;
}

// Frobenius norm of U S V' - X, scaled by 2^-scale.
double residual(int m, int n, const factors& f, const matrix& x, int scale) {
  matrix us(m * n, 0);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < m; ++r) {
      double s = 0;
      // Multiplies by all of S rather than its diagonal, so a stray off-diagonal entry would show
      // up in the residual.
      for (int k = 0; k < m; ++k) s += f.u[r + k * m] * std::ldexp(f.s[k + c * m], -scale);
      us[r + c * m] = s;
    }
  double total = 0;
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < m; ++r) {
      double s = 0;
      for (int k = 0; k < n; ++k) s += us[r + k * m] * f.v[c + k * n];
      const double d = s - std::ldexp(x[r + c * m], -scale);
      total += d * d;
    }
  return std::sqrt(total);
}

enum class kind { random, low_rank, zero, diagonal };

// The generator is shared and advances with each random case, so adding or reordering cases
// changes the matrices of those that follow.
matrix make_matrix(int m, int n, kind k, double scale, std::mt19937& gen) {
  std::normal_distribution<double> normal;
  matrix x(m * n, 0);
  if (k == kind::random) {
    for (double& v : x) v = normal(gen) * scale;
  } else if (k == kind::low_rank) {
    // The product of an m x r and an r x n factor has rank at most r: a 60 x 45 case gets r = 15.
    const int r = std::max(1, std::min(m, n) / 3);
    matrix a(m * r), b(r * n);
    for (double& v : a) v = normal(gen);
    for (double& v : b) v = normal(gen);
    for (int c = 0; c < n; ++c)
      for (int row = 0; row < m; ++row) {
        double s = 0;
        for (int t = 0; t < r; ++t) s += a[row + t * m] * b[t + c * r];
        x[row + c * m] = s * scale;
      }
  } else if (k == kind::diagonal) {
    // The factor runs through -1.5, -0.5 and 0.5, so the entries are non-zero with mixed signs
    // (-1.5, -1, 1.5, -6, ...) and negative values have to be turned positive.
    for (int i = 0; i < std::min(m, n); ++i) x[i + i * m] = (i % 3 - 1.5) * (i + 1) * scale;
  }
  return x;
}

struct shape_case {
  int m, n;
  kind k;
  double scale;
};

// U S V' = X within 1e-12 |X|, U and V orthogonal, S diagonal with the
// non-negative singular values of an independent decomposition.
void expect_valid_factors(int m, int n, const matrix& x) {
  const factors f = factor(m, n, x);
  ASSERT_EQ(f.outcome.result, 0);
  ASSERT_EQ(f.outcome.error, nullptr);
  const int scale = exponent_of(x);
  // For a zero matrix the norm is 0, so the bounds built on it demand an exact residual and exact
  // singular values.
  const double norm = frobenius(x, scale);
  EXPECT_LE(residual(m, n, f, x, scale), 1e-12 * norm);
  EXPECT_LE(orthogonality_error(m, f.u), 1e-12);
  EXPECT_LE(orthogonality_error(n, f.v), 1e-12);
  std::vector<double> diag;
  for (int r = 0; r < m; ++r)
    for (int col = 0; col < n; ++col) {
      const double v = f.s[r + col * m];
      if (r == col) {
        EXPECT_GE(v, 0);
        diag.push_back(v);
      } else {
        EXPECT_EQ(v, 0);
      }
    }
  // The factorisation leaves its values unsorted while the Jacobi routine sorts them, so both
  // lists need the same order before they are compared.
  std::sort(diag.begin(), diag.end());
  const std::vector<double> expected = jacobi_singular_values(m, n, x, scale);
  ASSERT_EQ(diag.size(), expected.size());
  for (std::size_t i = 0; i < diag.size(); ++i)
    EXPECT_NEAR(std::ldexp(diag[i], -scale), std::ldexp(expected[i], -scale), 1e-12 * norm) << i;
}

TEST(FactorMatrix, ReproducesTheMatrixWithOrthogonalFactors) {
  const shape_case cases[] = {
      {1, 1, kind::random, 1},        {2, 1, kind::random, 1},       {1, 4, kind::random, 1},
      {3, 2, kind::random, 1},        {2, 3, kind::random, 1},       {5, 5, kind::random, 1},
      {17, 4, kind::random, 1},       {4, 17, kind::random, 1},      {40, 40, kind::random, 1},
      {70, 33, kind::random, 1},      {33, 70, kind::random, 1},     {300, 200, kind::random, 1},
      {200, 300, kind::random, 1},    {60, 45, kind::low_rank, 1},   {45, 60, kind::low_rank, 1},
      {30, 30, kind::low_rank, 1},    {6, 4, kind::zero, 1},         {4, 6, kind::zero, 1},
      {9, 7, kind::diagonal, 1},      {7, 9, kind::diagonal, 1},     {25, 20, kind::random, 1e100},
      {20, 25, kind::random, 1e-100}, {12, 10, kind::random, 1e200}, {10, 12, kind::random, 1e-200},
      {8, 8, kind::random, 1e-310},   {8, 5, kind::random, 1e300},
  };
  std::mt19937 gen(11);
  for (const shape_case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.m << "x" << c.n << " kind " << static_cast<int>(c.k) << " scale " << c.scale);
    expect_valid_factors(c.m, c.n, make_matrix(c.m, c.n, c.k, c.scale, gen));
  }
}

// An m x n matrix of rank r built exactly from small integers times powers
// of two (so rank 1 gives columns that are exact multiples of each other,
// which is what used to end in 0 / 0), then reshaped: `zero_last` clears
// the last column, a non-zero `first_again` makes column 1 that multiple
// of column 0.
struct rank_case {
  int m, n, r;
  bool zero_last = false;
  double first_again = 0;
};

matrix exact_rank_matrix(const rank_case& c, std::mt19937& gen) {
  std::uniform_int_distribution<int> small(-3, 3), power(-2, 2), sign(0, 1);
  matrix a(c.m * c.r), b(c.r * c.n), x(c.m * c.n, 0);
  for (double& v : a) v = small(gen);
  // The entries are plus or minus 1/4 to 4 and never 0. Products with the small integers of a, and
  // their sums, are exact in double precision.
  for (double& v : b) v = std::ldexp(sign(gen) ? 1.0 : -1.0, power(gen));
  for (int col = 0; col < c.n; ++col)
    for (int row = 0; row < c.m; ++row)
      for (int t = 0; t < c.r; ++t) x[row + col * c.m] += a[row + t * c.m] * b[t + col * c.r];
  if (c.zero_last) std::fill(x.end() - c.m, x.end(), 0);
  if (c.first_again != 0)
    for (int row = 0; row < c.m; ++row) x[row + c.m] = c.first_again * x[row];
  return x;
}

TEST(FactorMatrix, ExactlyRankDeficientMatricesGiveFiniteFactors) {
  // [1 2; 2 4; 3 6] and its transpose: singular values sqrt(70) and 0.
  const factors tall = factor(3, 2, {1, 2, 3, 2, 4, 6});
  const factors wide = factor(2, 3, {1, 2, 2, 4, 3, 6});
  // The squares of the entries add up to 70 and the rank is 1, so one value is sqrt(70) and the
  // other 0. Which comes first is not fixed, hence the sum and the minimum. The diagonal sits at
  // indices 0 and 4 with three rows, and at 0 and 3 with two.
  EXPECT_NEAR(tall.s[0] + tall.s[4], std::sqrt(70.0), 1e-13);
  EXPECT_EQ(std::min(tall.s[0], tall.s[4]), 0);
  EXPECT_NEAR(wide.s[0] + wide.s[3], std::sqrt(70.0), 1e-13);
  const rank_case cases[] = {
      {3, 2, 1},          {2, 3, 1},           {6, 4, 1},          {4, 6, 1},
      {9, 9, 1},          {2, 2, 1},           {8, 5, 1},          {5, 8, 1},
      {6, 4, 2},          {4, 6, 2},           {12, 5, 2},         {5, 12, 2},
      {4, 4, 3},          {4, 3, 2},           {3, 4, 2},          {8, 8, 7},
      {9, 8, 7},          {8, 9, 7},           {30, 20, 19},       {20, 30, 19},
      {7, 5, 5, true},    {5, 7, 5, true},     {7, 5, 5, false, 1}, {5, 7, 5, false, 1},
      {7, 5, 5, false, 2}, {5, 7, 5, false, -0.5}, {10, 6, 3, true, 4}, {6, 10, 3, true, 1},
  };
  std::mt19937 gen(5);
  for (const rank_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m << "x" << c.n << " rank " << c.r << " zero "
                                    << c.zero_last << " first again " << c.first_again);
    const matrix x = exact_rank_matrix(c, gen);
    expect_valid_factors(c.m, c.n, x);
    matrix t(x.size());  // the other orientation, zero rows and repeated rows
    for (int col = 0; col < c.n; ++col)
      for (int row = 0; row < c.m; ++row) t[col + row * c.n] = x[row + col * c.m];
    expect_valid_factors(c.n, c.m, t);
  }
}

TEST(FactorMatrix, OneByOneCasesAreExact) {
  struct row {
    double a, u, s, v;
  };
  // Following the transcription for 2.5: g = -2.5, the stored entry is 5, and u = 5 / -2.5 + 1 =
  // -1; the negative value is then flipped, giving s = 2.5 and v = -1. For -4, g is already
  // positive, so v stays 1. The square of 1e300 is beyond a double, so that row also covers
  // scaling.
  const row rows[] = {{2.5, -1, 2.5, -1}, {-4, -1, 4, 1}, {0, 1, 0, 1}, {1e300, -1, 1e300, -1}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.a);
    const factors f = factor(1, 1, {r.a});
    EXPECT_EQ(f.outcome.result, 0);
    EXPECT_EQ(f.u[0], r.u);
    EXPECT_EQ(f.s[0], r.s);
    EXPECT_EQ(f.v[0], r.v);
    EXPECT_EQ(f.u[0] * f.s[0] * f.v[0], r.a);
  }
}

TEST(FactorMatrix, SingularValuesStayInTheOrderTheyAreLeft) {
  // diag(1, 3): no sorting, so 1 stays first.
  const factors f = factor(2, 2, {1, 0, 0, 3});
  EXPECT_EQ(f.s, (matrix{1, 0, 0, 3}));
  const factors t = factor(3, 2, {1, 0, 0, 0, 3, 0});
  EXPECT_EQ(t.s[0], 1);
  EXPECT_EQ(t.s[4], 3);
}

TEST(FactorSvd, EveryBitMatchesThePlainTranscription) {
  std::mt19937 gen(3);
  const shape_case cases[] = {{1, 1, kind::random, 1},     {7, 3, kind::random, 1},
                              {40, 40, kind::random, 1},   {130, 70, kind::random, 1},
                              {97, 97, kind::low_rank, 1}, {50, 20, kind::diagonal, 1},
                              {300, 160, kind::random, 1}};
  for (const shape_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m << "x" << c.n);
    const matrix x = make_matrix(c.m, c.n, c.k, c.scale, gen);
    matrix q(c.n), u(c.m * c.m, 0), v(c.n * c.n, 0);
    matrix rq(c.n), ru(c.m * c.m, 0), rv(c.n * c.n, 0);
    for (int fail_logs : {0, 2}) {  // 2: the rotation queues fall back to their small buffers
      failing_allocator memory(fail_logs);
      // U has to be zeroed before each run because the algorithm relies on zeros in its extra
      // columns. V needs no reset, as it is written in full.
      std::fill(u.begin(), u.end(), 0);
      std::fill(ru.begin(), ru.end(), 0);
      ASSERT_EQ(factor_svd(c.m, c.n, 2.2e-16, x.data(), q.data(), u.data(), v.data(), memory), 0);
      ASSERT_EQ(reference_svd(c.m, c.n, 2.2e-16, x.data(), rq.data(), ru.data(), rv.data()), 0);
      // Comparing bytes is stricter than ==, since it also tells -0 from 0.
      EXPECT_EQ(std::memcmp(q.data(), rq.data(), q.size() * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(u.data(), ru.data(), u.size() * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(v.data(), rv.data(), v.size() * sizeof(double)), 0);
      EXPECT_EQ(memory.live(), 0);
    }
  }
}

TEST(FactorSvd, TransposeToleranceIsOneE38) {
  // The wide path factors the transpose with 1e-38: same bits as the
  // transcription with that tolerance on the explicit transpose.
  std::mt19937 gen(8);
  const int m = 9, n = 23;
  const matrix x = make_matrix(m, n, kind::random, 1, gen);
  matrix t(m * n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < m; ++r) t[c + r * n] = x[r + c * m];
  matrix rq(m), ru(n * n, 0), rv(m * m, 0);
  ASSERT_EQ(reference_svd(n, m, 1e-38, t.data(), rq.data(), ru.data(), rv.data()), 0);
  const factors f = factor(m, n, x);
  // If X' = U S V', then X = V S U', so the two factors change places: the reference's 23 x 23
  // factor is the V of X and its 9 x 9 factor is the U.
  EXPECT_EQ(f.v, ru);
  EXPECT_EQ(f.u, rv);
  for (int i = 0; i < m; ++i) EXPECT_EQ(f.s[i + i * m], rq[i]);
}

TEST(FactorSvd, NonConvergenceReportsTheIndexAndNeverSuccess) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    int m, n;
    matrix x;
  };
  // Comparisons with NaN are false, so no entry it has spread to counts as negligible and the step
  // budget runs out on the first k tried, which is n - 1: 1 for the first matrix and 2 for the
  // second.
  const row rows[] = {{2, 2, {1, nan, 2, 3}}, {4, 3, {1, 2, 3, 4, 5, 6, 7, nan, 9, 1, 2, 3}}};
  for (const row& r : rows) {
    matrix q(r.n), u(r.m * r.m, 0), v(r.n * r.n, 0);
    failing_allocator memory;
    EXPECT_EQ(factor_svd(r.m, r.n, 2.2e-16, r.x.data(), q.data(), u.data(), v.data(), memory),
              r.n - 1);
    EXPECT_EQ(memory.live(), 0);
  }
  // The result of a 3 x 2 matrix that fails is that of its first k.
  const factors f = factor(2, 3, {1, 2, nan, 4, 5, 6});
  EXPECT_EQ(f.outcome.result, 1);
}

TEST(FactorSvd, NoWorkingVectorComputesNothing) {
  matrix q(2, 7), u(9, 0), v(4, 7);
  failing_allocator memory(1);
  const matrix x = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(factor_svd(3, 2, 2.2e-16, x.data(), q.data(), u.data(), v.data(), memory),
            svd_no_memory);
  // An untouched U shows that the input was not even copied before the allocation failed.
  EXPECT_EQ(u, matrix(9, 0));
  EXPECT_EQ(memory.live(), 0);
}

TEST(FactorMatrix, WideMatrixWithoutTransposeSpaceFails) {
  matrix u(4, 0), s(6, 0), v(9, 0);
  // A matrix with fewer rows than columns is factored through its transpose, and the space for
  // that is the first request, so failing number 1 hits it.
  failing_allocator memory(1);
  const matrix x = {1, 2, 3, 4, 5, 6};
  const matrix_factor_outcome out =
      factor_matrix(2, 3, x.data(), u.data(), s.data(), v.data(), memory);
  EXPECT_STREQ(out.error, matrix_factor_message::no_transpose);
  EXPECT_EQ(memory.live(), 0);
  EXPECT_EQ(s, matrix(6, 0));
}

}  // namespace
}  // namespace marlin::ext
