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
// value doubled for broadcasting) and pj, continued over `rows` more rows
// from the 16 sums in `slot` (row-major by column of pi). The sums stay in
// eight named registers.
void block_sums(const double* a_doubled, const double* b, std::size_t rows, double* slot) {
  pair2 s00 = load2(slot), s01 = load2(slot + 2), s10 = load2(slot + 4), s11 = load2(slot + 6);
  pair2 s20 = load2(slot + 8), s21 = load2(slot + 10), s30 = load2(slot + 12),
        s31 = load2(slot + 14);
  for (std::size_t k = 0; k < rows; ++k) {
    const pair2 b0 = load2(b + k * panel), b1 = load2(b + k * panel + 2);
    const double* a = a_doubled + k * 2 * panel;
    const pair2 a0 = load2(a), a1 = load2(a + 2), a2 = load2(a + 4), a3 = load2(a + 6);
    s00 += a0 * b0;
    s01 += a0 * b1;
    s10 += a1 * b0;
    s11 += a1 * b1;
    s20 += a2 * b0;
    s21 += a2 * b1;
    s30 += a3 * b0;
    s31 += a3 * b1;
  }
  const pair2 sums[8] = {s00, s01, s10, s11, s20, s21, s30, s31};
  std::memcpy(slot, sums, sizeof sums);
}

// Starts the next row block on its way into cache while this one is used.
void prefetch_rows(std::size_t m, std::size_t n, const double* x, std::size_t k0,
                   std::size_t rows) {
  if (k0 >= m) return;
  const std::size_t end = std::min(m, k0 + rows);
  for (std::size_t col = 0; col < n; ++col)
    for (std::size_t k = k0; k < end; k += 8) __builtin_prefetch(x + k + col * m, 0, 1);
}

// Panels [g0, g1) as the second of each pair, all row blocks: x packed
// panel by panel a row block at a time; the sums of pair (pi, pj) rest in
// slots[(pi * width + pj - g0) * 16] between row blocks, starting at 0.0.
void gram_group(std::size_t m, std::size_t n, const double* x, double* g, double* buffer,
                std::size_t block_rows, std::size_t g0, std::size_t g1) {
  const std::size_t stride = block_rows * panel, width = g1 - g0;
  double* packed = buffer;
  double* doubled = packed + g1 * stride;
  double* slots = doubled + 2 * stride;
  std::fill(slots, slots + g1 * width * panel * panel, 0.0);
  const std::size_t columns = std::min(n, g1 * panel);
  for (std::size_t k0 = 0; k0 < m; k0 += block_rows) {
    const std::size_t rows = std::min(block_rows, m - k0);
    pack_rows(m, columns, x, k0, rows, g1, stride, packed);
    prefetch_rows(m, columns, x, k0 + block_rows, block_rows);
    for (std::size_t pi = 0; pi < g1; ++pi) {
      const double* a = packed + pi * stride;
      for (std::size_t k = 0; k < rows * panel; ++k) doubled[2 * k] = doubled[2 * k + 1] = a[k];
      for (std::size_t pj = std::max(pi, g0); pj < g1; ++pj)
        block_sums(doubled, packed + pj * stride, rows,
                   slots + (pi * width + pj - g0) * panel * panel);
    }
  }
  for (std::size_t pi = 0; pi < g1; ++pi)
    for (std::size_t pj = std::max(pi, g0); pj < g1; ++pj) {
      const double* slot = slots + (pi * width + pj - g0) * panel * panel;
      for (std::size_t ci = 0; ci < panel; ++ci)
        for (std::size_t cj = 0; cj < panel; ++cj) {
          const std::size_t i = pi * panel + ci, j = pj * panel + cj;
          if (i < n && j < n && i <= j) g[i + j * n] = slot[ci * panel + cj];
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
    // A row block of all panels stays within a few hundred kilobytes, the
    // resting sums of one group of panels within a few megabytes.
    const std::size_t block_rows = std::clamp<std::size_t>(32768 / (panels * panel), 16, 256);
    const std::size_t width =
        std::clamp<std::size_t>((std::size_t{1} << 19) / (panels * panel * panel), 1, panels);
    const std::size_t doubles = (panels + 2) * block_rows * panel + panels * width * panel * panel;
    double* buffer = static_cast<double*>(std::malloc(doubles * sizeof(double)));
    if (buffer != nullptr) {
      for (std::size_t g0 = 0; g0 < panels; g0 += width)
        gram_group(m, n, x, g, buffer, block_rows, g0, std::min(panels, g0 + width));
      std::free(buffer);
    } else {
      gram_by_pairs(m, n, x, g);
    }
  }
  mirror_upper(n, g);
}

}  // namespace marlin::ext
