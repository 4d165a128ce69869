// pair_signs: the output is written pair by pair; for a leading stride S > 1
// the S fibres that share a pair are done together, so reads and writes run
// along memory. Each output value is independent, so the order of writing
// does not matter.

#include "numeric/rank_concordance.h"

#include <cstdint>
#include <cstring>

#include "common/class_dispatch.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace marlin::ext {
namespace {

typedef double pair2 __attribute__((vector_size(16)));
typedef long long bits2 __attribute__((vector_size(16)));

inline void store2(double* p, pair2 r) { std::memcpy(p, &r, sizeof r); }

// A large output is written past the cache: it would only push the input
// out, and the stores need not read the lines they fill.
template <bool Stream>
inline void put2(double* p, pair2 r) {
#if defined(__SSE2__)
  if constexpr (Stream) {
    _mm_stream_pd(p, (__m128d)r);
    return;
  }
#endif
  store2(p, r);
}

constexpr std::size_t stream_bytes = std::size_t{8} << 20;

template <class T>
inline double value_at(const T* p, std::size_t i) {
  return static_cast<double>(p[i]);
}

inline double sign_of(double d, bool floating, std::uint64_t nan_bits) {
  if (d < 0) return -1.0;
  if (d > 0) return 1.0;
  if (floating) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    if (b == nan_bits) return 0.0;
  }
  return d;
}

inline pair2 signs_of(pair2 d, bool floating, bits2 nan_bits) {
  const bits2 neg = d < 0;
  const bits2 pos = d > 0;
  const pair2 one = {1.0, 1.0}, minus_one = {-1.0, -1.0};
  const bits2 db = (bits2)d;
  bits2 r = (pos & (bits2)one) | (neg & (bits2)minus_one) | (~(pos | neg) & db);
  if (floating) r &= ~(db == nan_bits);
  return (pair2)r;
}

// out[i] = sign(b[i] - a[i * AStep]) for i < len.
template <class T, std::size_t AStep, bool Stream>
void signs(const T* b, const T* a, std::size_t len, bool floating, std::uint64_t nan_bits,
           double* out) {
  const bits2 nan2 = {static_cast<long long>(nan_bits), static_cast<long long>(nan_bits)};
  std::size_t i = 0;
  if (Stream && len > 0 && reinterpret_cast<std::uintptr_t>(out) % 16 != 0) {
    out[0] = sign_of(value_at(b, 0) - value_at(a, 0), floating, nan_bits);
    i = 1;
  }
  for (; i + 2 <= len; i += 2) {
    const pair2 vb = {value_at(b, i), value_at(b, i + 1)};
    const pair2 va = {value_at(a, i * AStep), value_at(a, (i + 1) * AStep)};
    put2<Stream>(out + i, signs_of(vb - va, floating, nan2));
  }
  for (; i < len; ++i)
    out[i] = sign_of(value_at(b, i) - value_at(a, i * AStep), floating, nan_bits);
}

template <class T, bool Stream>
void fibres(const T* x, std::size_t stride, std::size_t n, std::size_t blocks, bool floating,
            std::uint64_t nan_bits, double* out) {
  const std::size_t pairs = pair_count(n);
  for (std::size_t t = 0; t < blocks; ++t) {
    const T* in = x + t * stride * n;
    double* o = out + t * stride * pairs;
    for (std::size_t a = 0; a + 1 < n; ++a) {
      if (stride == 1) {
        signs<T, 0, Stream>(in + a + 1, in + a, n - a - 1, floating, nan_bits, o);
        o += n - a - 1;
      } else {
        for (std::size_t b = a + 1; b < n; ++b, o += stride)
          signs<T, 1, Stream>(in + b * stride, in + a * stride, stride, floating, nan_bits, o);
      }
    }
  }
}

}  // namespace

std::size_t pair_count(std::size_t n) noexcept {
  if (n < 2) return 0;
  const double nd = static_cast<double>(n);
  return static_cast<std::size_t>(0.5 * nd * (nd - 1));
}

std::vector<std::size_t> pair_sign_extents(const std::vector<std::size_t>& dims, std::size_t d) {
  std::vector<std::size_t> out = dims;
  if (d < out.size()) out[d] = pair_count(out[d]);
  return out;
}

void pair_signs(class_id cls, const void* data, const std::vector<std::size_t>& dims, std::size_t d,
                std::uint64_t nan_bits, double* out) noexcept {
  if (d >= dims.size()) return;
  std::size_t stride = 1, blocks = 1;
  for (std::size_t i = 0; i < d; ++i) stride *= dims[i];
  for (std::size_t i = d + 1; i < dims.size(); ++i) blocks *= dims[i];
  const std::size_t n = dims[d];
  // Past 2^26 or so the rounded P no longer counts the pairs; no host array
  // is that large, but nothing is written beyond P then either.
  if (pair_count(n) == 0 || pair_count(n) != n / 2 * (n - 1) + (n % 2) * ((n - 1) / 2)) return;
  if (stride == 0 || blocks == 0) return;
  const bool floating = cls == class_id::float64 || cls == class_id::float32;
  dispatch_numeric(cls, [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* x = static_cast<const T*>(data);
    if (stride * pair_count(n) * blocks * sizeof(double) >= stream_bytes) {
      fibres<T, true>(x, stride, n, blocks, floating, nan_bits, out);
#if defined(__SSE2__)
      _mm_sfence();
#endif
    } else {
      fibres<T, false>(x, stride, n, blocks, floating, nan_bits, out);
    }
  });
}

}  // namespace marlin::ext
