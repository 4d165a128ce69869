// gram_matrix: every sum runs over the rows in ascending order from 0.0.
// The wide path keeps a 4 x 4 block of sums in registers while it walks a
// block of rows; between row blocks the sums rest in g, so each one is still
// a single left-to-right sum.

#include "numeric/gram_product.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace marlin::ext {
namespace {

typedef double pair2 __attribute__((vector_size(16)));

inline pair2 load2(const double* p) {
  pair2 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

constexpr std::size_t panel = 4;  // columns per panel
constexpr std::size_t one_pass_limit = 5;

void mirror_upper(std::size_t n, double* g) {
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i < j; ++i) g[j + i * n] = g[i + j * n];
}

// n <= 5: one pass over the rows with all n(n+1)/2 sums at once.
void gram_one_pass(std::size_t m, std::size_t n, const double* x, double* g) {
  double sum[one_pass_limit][one_pass_limit] = {};
  for (std::size_t k = 0; k < m; ++k) {
    double row[one_pass_limit];
    for (std::size_t i = 0; i < n; ++i) row[i] = x[k + i * m];
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i; j < n; ++j) sum[i][j] += row[i] * row[j];
  }
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t i = 0; i <= j; ++i) g[i + j * n] = sum[i][j];
}

// Column pair by column pair: the diagonal of each column, then its pairs
// with the later columns. Used when no packing buffer can be had.
void gram_by_pairs(std::size_t m, std::size_t n, const double* x, double* g) {
  for (std::size_t i = 0; i < n; ++i) {
    const double* xi = x + i * m;
    for (std::size_t j = i; j < n; ++j) {
      const double* xj = x + j * m;
      double s = 0.0;
      for (std::size_t k = 0; k < m; ++k) s += xi[k] * xj[k];
      g[i + j * n] = s;
    }
  }
}

// Rows [k0, k0 + rows) of x packed panel by panel, each row of a panel
// holding its 4 columns side by side (zeros past column n).
void pack_rows(std::size_t m, std::size_t n, const double* x, std::size_t k0, std::size_t rows,
               std::size_t panels, std::size_t stride, double* packed) {
  for (std::size_t p = 0; p < panels; ++p) {
    double* dst = packed + p * stride;
    for (std::size_t c = 0; c < panel; ++c) {
      const std::size_t col = p * panel + c;
      if (col < n) {
        const double* src = x + k0 + col * m;
        for (std::size_t k = 0; k < rows; ++k) dst[k * panel + c] = src[k];
      } else {
        for (std::size_t k = 0; k < rows; ++k) dst[k * panel + c] = 0;
      }
    }
  }
}

// The 4 x 4 block of sums of panels pi (rows of the block, given with each
// value doubled for broadcasting) and pj, continued over `rows` more rows.
void block_sums(const double* a_doubled, const double* b, std::size_t rows, std::size_t i0,
                std::size_t j0, std::size_t n, bool first, double* g) {
  pair2 acc[panel][2];
  for (std::size_t ci = 0; ci < panel; ++ci)
    for (std::size_t h = 0; h < 2; ++h) {
      double lo = 0.0, hi = 0.0;
      const std::size_t i = i0 + ci, j = j0 + 2 * h;
      if (!first && i < n) {
        if (j < n) lo = g[i + j * n];
        if (j + 1 < n) hi = g[i + (j + 1) * n];
      }
      acc[ci][h] = pair2{lo, hi};
    }
  for (std::size_t k = 0; k < rows; ++k) {
    const pair2 b0 = load2(b + k * panel), b1 = load2(b + k * panel + 2);
    const double* a = a_doubled + k * 2 * panel;
    for (std::size_t ci = 0; ci < panel; ++ci) {
      const pair2 av = load2(a + 2 * ci);
      acc[ci][0] += av * b0;
      acc[ci][1] += av * b1;
    }
  }
  for (std::size_t ci = 0; ci < panel; ++ci)
    for (std::size_t h = 0; h < 2; ++h) {
      const std::size_t i = i0 + ci, j = j0 + 2 * h;
      if (i >= n) continue;
      if (j < n && i <= j) g[i + j * n] = acc[ci][h][0];
      if (j + 1 < n && i <= j + 1) g[i + (j + 1) * n] = acc[ci][h][1];
    }
}

void gram_blocked(std::size_t m, std::size_t n, const double* x, double* g, double* buffer,
                  std::size_t block_rows) {
  const std::size_t panels = (n + panel - 1) / panel;
  const std::size_t stride = block_rows * panel;
  double* packed = buffer;
  double* doubled = buffer + panels * stride;
  for (std::size_t k0 = 0; k0 < m; k0 += block_rows) {
    const std::size_t rows = std::min(block_rows, m - k0);
    pack_rows(m, n, x, k0, rows, panels, stride, packed);
    for (std::size_t pi = 0; pi < panels; ++pi) {
      const double* a = packed + pi * stride;
      for (std::size_t k = 0; k < rows * panel; ++k) doubled[2 * k] = doubled[2 * k + 1] = a[k];
      for (std::size_t pj = pi; pj < panels; ++pj)
        block_sums(doubled, packed + pj * stride, rows, pi * panel, pj * panel, n, k0 == 0, g);
    }
  }
}

}  // namespace

void gram_matrix(std::size_t m, std::size_t n, const double* x, double* g) noexcept {
  if (n == 0) return;
  if (m == 0) {
    std::fill(g, g + n * n, 0.0);
    return;
  }
  if (n <= one_pass_limit) {
    gram_one_pass(m, n, x, g);
  } else {
    const std::size_t panels = (n + panel - 1) / panel;
    // A row block of all panels stays within a few hundred kilobytes.
    const std::size_t block_rows = std::clamp<std::size_t>(32768 / (panels * panel), 16, 256);
    const std::size_t doubles = (panels + 2) * block_rows * panel;
    double* buffer = static_cast<double*>(std::malloc(doubles * sizeof(double)));
    if (buffer != nullptr) {
      gram_blocked(m, n, x, g, buffer, block_rows);
      std::free(buffer);
    } else {
      gram_by_pairs(m, n, x, g);
    }
  }
  mirror_upper(n, g);
}

}  // namespace marlin::ext
