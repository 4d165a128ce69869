// factor_svd: Householder bidiagonalisation, accumulation of both factors,
// then implicitly shifted QR steps on the bidiagonal matrix.
//
// Every value follows one fixed order of operations. Speed comes only from
// reordering work that is independent: several column sums run side by side
// (each still summed in ascending row order), and the plane rotations of the
// QR steps, which never feed back into the iteration, are queued and applied
// to the factors row block by row block (each element still sees its
// rotations in their original order).

#include "numeric/matrix_factor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace marlin::ext {
namespace {

using index = std::ptrdiff_t;

typedef double pair2 __attribute__((vector_size(16)));

inline pair2 load2(const double* p) {
  pair2 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}
inline void store2(double* p, pair2 r) { std::memcpy(p, &r, sizeof r); }

// Column-major matrix with leading dimension ld.
struct matrix {
  double* data;
  index ld;
  double* col(index c) const { return data + c * ld; }
  double& at(index r, index c) const { return data[r + c * ld]; }
};

// dst[k] += f * w[k] for k in [from, to).
void add_multiple(double* dst, const double* w, double f, index from, index to) {
  index k = from;
  const pair2 f2 = {f, f};
  for (; k + 2 <= to; k += 2) store2(dst + k, load2(dst + k) + f2 * load2(w + k));
  for (; k < to; ++k) dst[k] += f * w[k];
}

// For `count` columns c starting at `first` (leading dimension ld):
// s = sum_{k=sum_from}^{rows-1} w[k] * c[k], f = s / h, then c[k] += f * w[k]
// for k from update_from. Four columns are summed side by side.
void reflect_columns(const double* w, double* first, index ld, index count, index sum_from,
                     index update_from, index rows, double h) {
  index j = 0;
  for (; j + 4 <= count; j += 4) {
    double* c0 = first + j * ld;
    double* c1 = c0 + ld;
    double* c2 = c1 + ld;
    double* c3 = c2 + ld;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (index k = sum_from; k < rows; ++k) {
      const double wk = w[k];
      s0 += wk * c0[k];
      s1 += wk * c1[k];
      s2 += wk * c2[k];
      s3 += wk * c3[k];
    }
    add_multiple(c0, w, s0 / h, update_from, rows);
    add_multiple(c1, w, s1 / h, update_from, rows);
    add_multiple(c2, w, s2 / h, update_from, rows);
    add_multiple(c3, w, s3 / h, update_from, rows);
  }
  for (; j < count; ++j) {
    double* c = first + j * ld;
    double s = 0;
    for (index k = sum_from; k < rows; ++k) s += w[k] * c[k];
    add_multiple(c, w, s / h, update_from, rows);
  }
}

// Rows j in [l, m): s = sum_{k=l}^{n-1} u[j][k] * u[i][k], then
// u[j][k] += s * e[k]. The row sums are independent, so a block of rows is
// summed together walking down the columns.
void reflect_rows(const matrix& u, index i, index l, index n, index m, const double* e) {
  constexpr index block = 64;
  double s[block];
  for (index j0 = l; j0 < m; j0 += block) {
    const index len = std::min(block, m - j0);
    for (index t = 0; t < len; ++t) s[t] = 0;
    for (index k = l; k < n; ++k) {
      const double w = u.at(i, k);
      const pair2 w2 = {w, w};
      const double* c = u.col(k) + j0;
      index t = 0;
      for (; t + 2 <= len; t += 2) store2(s + t, load2(s + t) + load2(c + t) * w2);
      for (; t < len; ++t) s[t] += c[t] * w;
    }
    for (index k = l; k < n; ++k) {
      const double ek = e[k];
      const pair2 e2 = {ek, ek};
      double* c = u.col(k) + j0;
      index t = 0;
      for (; t + 2 <= len; t += 2) store2(c + t, load2(c + t) + load2(s + t) * e2);
      for (; t < len; ++t) c[t] += s[t] * ek;
    }
  }
}

// The Householder value g = -sign(f) sqrt(s), with f = -0.0 counting as
// non-negative.
double reflector_norm(double f, double s) { return f >= 0 ? -std::sqrt(s) : std::sqrt(s); }

// max(x, y) that keeps a NaN once seen, so a NaN input cannot look converged.
double running_max(double x, double y) { return (y > x || y != y) ? y : x; }

// Householder reduction of u (holding a) to bidiagonal form: diagonal q,
// superdiagonal e. Returns the last g, and x through `norm`.
double bidiagonalise(const matrix& u, index m, index n, double* q, double* e, double& norm) {
  double g = 0, x = 0;
  for (index i = 0; i < n; ++i) {
    const index l = i + 1;
    e[i] = g;
    double* ui = u.col(i);
    double s = 0;
    for (index j = i; j < m; ++j) s += ui[j] * ui[j];
    if (s == 0) {
      g = 0;
    } else {
      const double f = ui[i];
      g = reflector_norm(f, s);
      const double h = f * g - s;
      ui[i] = f - g;
      reflect_columns(ui, u.col(l), u.ld, n - l, i, i, m, h);
    }
    q[i] = g;
    s = 0;
    for (index j = l; j < n; ++j) s += u.at(i, j) * u.at(i, j);
    if (s == 0) {
      g = 0;
    } else {
      const double f = u.at(i, l);
      g = reflector_norm(f, s);
      const double h = f * g - s;
      u.at(i, l) = f - g;
      for (index j = l; j < n; ++j) e[j] = u.at(i, j) / h;
      reflect_rows(u, i, l, n, m, e);
    }
    x = running_max(x, std::fabs(q[i]) + std::fabs(e[i]));
  }
  norm = x;
  return g;
}

// Right-hand transformations into v; g is the last g of the reduction.
// Row i of u is read once per column of v; for i >= 1 it is first copied
// into column 0 of v, which is not used until i = 0 and then rewritten.
void accumulate_right(const matrix& u, const matrix& v, index n, const double* e, double g) {
  for (index i = n - 1; i >= 0; --i) {
    const index l = i + 1;
    double* vi = v.col(i);
    if (g != 0) {
      const double d = u.at(i, l) * g;
      for (index j = l; j < n; ++j) vi[j] = u.at(i, j) / d;
      const double* row = &u.at(i, 0);  // u[i][k] at row[k * step]
      index step = u.ld;
      if (i >= 1) {
        double* scratch = v.col(0);
        for (index k = l; k < n; ++k) scratch[k] = u.at(i, k);
        row = scratch;
        step = 1;
      }
      auto w_at = [row, step](index k) { return row[k * step]; };
      index j = l;
      for (; j + 4 <= n; j += 4) {
        double* c0 = v.col(j);
        double* c1 = c0 + v.ld;
        double* c2 = c1 + v.ld;
        double* c3 = c2 + v.ld;
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (index k = l; k < n; ++k) {
          const double w = w_at(k);
          s0 += w * c0[k];
          s1 += w * c1[k];
          s2 += w * c2[k];
          s3 += w * c3[k];
        }
        add_multiple(c0, vi, s0, l, n);
        add_multiple(c1, vi, s1, l, n);
        add_multiple(c2, vi, s2, l, n);
        add_multiple(c3, vi, s3, l, n);
      }
      for (; j < n; ++j) {
        double* c = v.col(j);
        double s = 0;
        for (index k = l; k < n; ++k) s += w_at(k) * c[k];
        add_multiple(c, vi, s, l, n);
      }
    }
    for (index j = l; j < n; ++j) {
      v.at(i, j) = 0;
      vi[j] = 0;
    }
    vi[i] = 1;
    g = e[i];
  }
}

// Left-hand transformations into the full m x m u.
void accumulate_left(const matrix& u, index m, index n, const double* q) {
  for (index c = n; c < m; ++c)
    for (index r = n; r < m; ++r) u.at(r, c) = r == c ? 1 : 0;
  for (index i = n - 1; i >= 0; --i) {
    const index l = i + 1;
    const double g = q[i];
    double* ui = u.col(i);
    for (index j = l; j < m; ++j) u.at(i, j) = 0;
    if (g != 0) {
      const double h = ui[i] * g;
      reflect_columns(ui, u.col(l), u.ld, m - l, l, i, m, h);
      for (index j = i; j < m; ++j) ui[j] = ui[j] / g;
    } else {
      for (index j = i; j < m; ++j) ui[j] = 0;
    }
    ui[i] += 1;
  }
}

// A plane rotation of columns a and b (new a = y c + z s, new b = z c - y s
// for old values y, z), or with b < 0 the negation of column a.
struct rotation {
  int a, b;
  double c, s;
};

// Rotations waiting to be applied to one factor. The iteration never reads
// the factors, so they are applied late, a block of rows at a time, which
// keeps the block in cache across many rotations.
class rotation_queue {
 public:
  rotation_queue(const matrix& target, index rows, rotation* buffer, index capacity)
      : m_(target), rows_(rows), buffer_(buffer), capacity_(capacity) {}
  rotation_queue(const rotation_queue&) = delete;
  rotation_queue& operator=(const rotation_queue&) = delete;
  ~rotation_queue() { flush(); }

  void rotate(index a, index b, double c, double s) {
    if (size_ == capacity_) flush();
    buffer_[size_++] = {static_cast<int>(a), static_cast<int>(b), c, s};
  }
  void negate(index a) { rotate(a, -1, 0, 0); }

  void flush() {
    constexpr index pairs = 6;
    index r0 = 0;
    for (; r0 + 2 * pairs <= rows_; r0 += 2 * pairs) apply_pairs<pairs>(r0);
    for (; r0 + 2 <= rows_; r0 += 2) apply_pairs<1>(r0);
    for (; r0 < rows_; ++r0) apply_row(r0);
    size_ = 0;
  }

 private:
  enum class carry { none, first, second };

  // One rotation on `Pairs` pairs of rows; y holds column a's rows. What is
  // carried on to the next rotation stays in y, the rest is stored.
  template <index Pairs, carry Keep>
  static void rotate_rows(pair2 (&y)[Pairs], double* pa, double* pb, double c1, double s1) {
    const pair2 c = {c1, c1}, s = {s1, s1};
#pragma GCC unroll 16
    for (index j = 0; j < Pairs; ++j) {
      const pair2 z = load2(pb + 2 * j);
      const pair2 first = y[j] * c + z * s, second = z * c - y[j] * s;
      if constexpr (Keep == carry::first) {
        store2(pb + 2 * j, second);
        y[j] = first;
      } else if constexpr (Keep == carry::second) {
        store2(pa + 2 * j, first);
        y[j] = second;
      } else {
        store2(pa + 2 * j, first);
        store2(pb + 2 * j, second);
      }
    }
  }

  // The queue on rows [r0, r0 + 2 Pairs). A QR sweep rotates columns
  // (i-1, i), (i, i+1), ...: the column shared with the next rotation stays
  // in registers instead of being stored and loaded again.
  template <index Pairs>
  void apply_pairs(index r0) const {
    pair2 y[Pairs];
    index t = 0;
    while (t < size_) {
      const rotation* r = &buffer_[t];
      double* pa = m_.col(r->a) + r0;
      if (r->b < 0) {
        for (index j = 0; j < 2 * Pairs; ++j) pa[j] = -pa[j];
        ++t;
        continue;
      }
#pragma GCC unroll 16
      for (index j = 0; j < Pairs; ++j) y[j] = load2(pa + 2 * j);
      for (;;) {
        double* pb = m_.col(r->b) + r0;
        const rotation* next = t + 1 < size_ ? &buffer_[t + 1] : nullptr;
        const bool chained = next != nullptr && next->b >= 0;
        if (chained && next->a == r->b) {
          rotate_rows<Pairs, carry::second>(y, pa, pb, r->c, r->s);
          pa = pb;
        } else if (chained && next->a == r->a) {
          rotate_rows<Pairs, carry::first>(y, pa, pb, r->c, r->s);
        } else {
          rotate_rows<Pairs, carry::none>(y, pa, pb, r->c, r->s);
          ++t;
          break;
        }
        ++t;
        r = next;
      }
    }
  }

  void apply_row(index row) const {
    for (index t = 0; t < size_; ++t) {
      const rotation& r = buffer_[t];
      double* pa = m_.col(r.a) + row;
      if (r.b < 0) {
        *pa = -*pa;
        continue;
      }
      double* pb = m_.col(r.b) + row;
      const double y = *pa, z = *pb;
      *pa = y * r.c + z * r.s;
      *pb = z * r.c - y * r.s;
    }
  }

  matrix m_;
  index rows_;
  rotation* buffer_;
  index capacity_;
  index size_ = 0;
};

// Zeroes e[l] (with |q[l-1]| <= tol) by rotations that act on u's
// columns l-1 and i.
void cancel(index l, index k, double tol, double* q, double* e, rotation_queue& uq) {
  double c = 0, s = 1;
  for (index i = l; i <= k; ++i) {
    const double f = s * e[i];
    e[i] = c * e[i];
    if (std::fabs(f) <= tol) return;
    const double g = q[i];
    const double h = std::sqrt(g * g + f * f);
    q[i] = h;
    c = g / h;
    s = -f / h;
    uq.rotate(l - 1, i, c, s);
  }
}

// The rotation taking (f, h) to (z, 0), z = sqrt(f^2 + h^2). When both are
// exactly zero, which an exactly rank-deficient matrix leads to, any
// rotation will do: the identity keeps c and s finite where f / z is 0 / 0.
void plane_rotation(double f, double h, double z, double& c, double& s) {
  if (z == 0) {
    c = 1;
    s = 0;
    return;
  }
  c = f / z;
  s = h / z;
}

// One QR step on the bidiagonal block l..k with the shift from its bottom
// 2 x 2 minor; z = q[k].
void qr_step(index l, index k, double z, double* q, double* e, rotation_queue& uq,
             rotation_queue& vq) {
  double x = q[l], y = q[k - 1], g = e[k - 1], h = e[k];
  double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
  g = std::sqrt(f * f + 1);
  f = ((x - z) * (x + z) + h * (y / (f < 0 ? f - g : f + g) - h)) / x;
  double c = 1, s = 1;
  for (index i = l + 1; i <= k; ++i) {
    g = e[i];
    y = q[i];
    h = s * g;
    g = c * g;
    z = std::sqrt(f * f + h * h);
    e[i - 1] = z;
    plane_rotation(f, h, z, c, s);
    f = x * c + g * s;
    g = g * c - x * s;
    h = y * s;
    y = y * c;
    vq.rotate(i - 1, i, c, s);
    z = std::sqrt(f * f + h * h);
    q[i - 1] = z;
    plane_rotation(f, h, z, c, s);
    f = c * g + s * y;
    x = c * y - s * g;
    uq.rotate(i - 1, i, c, s);
  }
  e[l] = 0;
  e[k] = f;
  q[k] = x;
}

// Diagonalisation of the bidiagonal matrix; 0 or the index that failed.
int diagonalise(index n, double tol, double* q, double* e, rotation_queue& uq, rotation_queue& vq) {
  for (index k = n - 1; k >= 0; --k) {
    int budget = svd_step_budget;
    for (;;) {
      index l = k;
      bool split_at_q = false;
      // e[0] is always zero; stopping at l = 0 also keeps a NaN tolerance
      // from reading q[-1].
      for (; l > 0; --l) {
        if (std::fabs(e[l]) <= tol) break;
        if (std::fabs(q[l - 1]) <= tol) {
          split_at_q = true;
          break;
        }
      }
      if (split_at_q) cancel(l, k, tol, q, e, uq);
      const double z = q[k];
      if (l == k) {
        if (z < 0) {
          q[k] = -z;
          vq.negate(k);
        }
        break;
      }
      if (budget == 0) return static_cast<int>(k);
      --budget;
      qr_step(l, k, z, q, e, uq, vq);
    }
  }
  return 0;
}

// The power of two that brings a's largest magnitude near 1 when squares
// of it would overflow or underflow; 0 when no scaling is needed.
int scale_exponent(const double* a, std::size_t count) {
  double largest = 0;
  for (std::size_t i = 0; i < count; ++i) largest = std::max(largest, std::fabs(a[i]));
  if (!std::isfinite(largest) || largest == 0) return 0;
  if (largest < std::ldexp(1.0, 480) && largest >= std::ldexp(1.0, -480)) return 0;
  return std::ilogb(largest);
}

constexpr index queue_capacity = 16384;
constexpr index fallback_capacity = 16;

}  // namespace

int factor_svd(int m_in, int n_in, double eps, const double* a, double* q, double* u_data,
               double* v_data, work_allocator& memory) noexcept {
  const index m = m_in, n = n_in;
  if (n < 1 || m < n) return 0;
  work_buffer<double> e(memory, static_cast<std::size_t>(n));
  if (!e) return svd_no_memory;
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  const int scale = scale_exponent(a, count);
  if (scale == 0) {
    std::memcpy(u_data, a, count * sizeof(double));
  } else {
    for (std::size_t i = 0; i < count; ++i) u_data[i] = std::ldexp(a[i], -scale);
  }
  const matrix u{u_data, m}, v{v_data, n};

  double x = 0;
  const double g = bidiagonalise(u, m, n, q, e.get(), x);
  accumulate_right(u, v, n, e.get(), g);
  accumulate_left(u, m, n, q);

  double tol = eps * x;
  if (!std::isfinite(tol)) tol = std::nan("");  // nothing may look converged
  const index capacity = std::min(queue_capacity, 16 * n + 16);
  work_buffer<rotation> logs(memory, static_cast<std::size_t>(2 * capacity));
  rotation spare[2 * fallback_capacity];
  rotation* const u_log = logs ? logs.get() : spare;
  rotation* const v_log = logs ? logs.get() + capacity : spare + fallback_capacity;
  const index room = logs ? capacity : fallback_capacity;
  int result = 0;
  {
    rotation_queue uq(u, m, u_log, room), vq(v, n, v_log, room);
    result = diagonalise(n, tol, q, e.get(), uq, vq);
  }
  if (scale != 0)
    for (index i = 0; i < n; ++i) q[i] = std::ldexp(q[i], scale);
  return result;
}

matrix_factor_outcome factor_matrix(int m, int n, const double* x, double* u, double* s, double* v,
                                    work_allocator& memory) noexcept {
  matrix_factor_outcome out;
  if (m < 1 || n < 1) return out;
  if (m >= n) {
    out.result = factor_svd(m, n, 2.2e-16, x, s, u, v, memory);
  } else {
    const std::size_t rows = static_cast<std::size_t>(m), cols = static_cast<std::size_t>(n);
    work_buffer<double> t(memory, rows * cols);
    if (!t) {
      out.error = matrix_factor_message::no_transpose;
      return out;
    }
    for (std::size_t c = 0; c < cols; ++c)
      for (std::size_t r = 0; r < rows; ++r) t[c + r * cols] = x[r + c * rows];
    out.result = factor_svd(n, m, 1e-38, t.get(), s, v, u, memory);
  }
  const std::size_t p = static_cast<std::size_t>(std::min(m, n));
  const std::size_t ld = static_cast<std::size_t>(m);
  for (std::size_t r = 1; r < p; ++r) {
    s[r + r * ld] = s[r];
    s[r] = 0;
  }
  return out;
}

}  // namespace marlin::ext
