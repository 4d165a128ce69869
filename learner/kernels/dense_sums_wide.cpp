#include "kernels/dense_sums.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// Vector arguments of these functions never cross into code built without
// AVX: they are inlined into eight_sums.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// Eight sums side by side, four rows to a vector: each step loads four
// consecutive values of eight rows, forms the terms of each row, turns the
// 4 x 4 blocks so that a vector holds one coordinate of four rows, and adds
// the four coordinates in index order. Every lane adds exactly the terms of
// the scalar loop in its order (the width is padded with zeros, whose
// terms are 0 and change no sum), so the results are the same doubles.
#define MARLIN_WIDE __attribute__((target("avx2")))

template <dense_sum Sum>
MARLIN_WIDE inline __m256d term(__m256d xv, const double* row) {
  const __m256d r = _mm256_loadu_pd(row);
  if constexpr (Sum == dense_sum::dot) {
    return _mm256_mul_pd(xv, r);
  } else {
    const __m256d d = _mm256_sub_pd(xv, r);
    return _mm256_mul_pd(d, d);
  }
}

MARLIN_WIDE inline __m256d add_block(__m256d acc, __m256d a, __m256d b, __m256d c, __m256d d) {
  const __m256d ab_low = _mm256_unpacklo_pd(a, b);
  const __m256d ab_high = _mm256_unpackhi_pd(a, b);
  const __m256d cd_low = _mm256_unpacklo_pd(c, d);
  const __m256d cd_high = _mm256_unpackhi_pd(c, d);
  acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab_low, cd_low, 0x20));
  acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab_high, cd_high, 0x20));
  acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab_low, cd_low, 0x31));
  acc = _mm256_add_pd(acc, _mm256_permute2f128_pd(ab_high, cd_high, 0x31));
  return acc;
}

// Eight sums side by side, four rows to a vector: each step loads four
// consecutive values of eight rows, forms the terms of each row, turns the
// 4 x 4 blocks so that a vector holds one coordinate of four rows, and adds
// the four coordinates in index order. Every lane adds exactly the terms of
// the scalar loop in its order (the width is padded with zeros, whose
// terms are 0 and change no sum), so the results are the same doubles.
template <dense_sum Sum>
MARLIN_WIDE void eight_sums(const double* x, const double* const y[8], int w, double out[8]) {
  __m256d acc0 = _mm256_setzero_pd();
  __m256d acc1 = _mm256_setzero_pd();
  for (int k = 0; k < w; k += 4) {
    const __m256d xv = _mm256_loadu_pd(x + k);
    acc0 = add_block(acc0, term<Sum>(xv, y[0] + k), term<Sum>(xv, y[1] + k),
                     term<Sum>(xv, y[2] + k), term<Sum>(xv, y[3] + k));
    acc1 = add_block(acc1, term<Sum>(xv, y[4] + k), term<Sum>(xv, y[5] + k),
                     term<Sum>(xv, y[6] + k), term<Sum>(xv, y[7] + k));
  }
  _mm256_storeu_pd(out, acc0);
  _mm256_storeu_pd(out + 4, acc1);
}

}  // namespace

bool dense_sums_wide() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

template <dense_sum Sum>
void dense_sums_eight(const double* x, const double* const y[8], int w, double out[8]) {
  eight_sums<Sum>(x, y, w, out);
}

#else

bool dense_sums_wide() { return false; }

template <dense_sum Sum>
void dense_sums_eight(const double*, const double* const[8], int, double[8]) {}

#endif

template void dense_sums_eight<dense_sum::distance2>(const double*, const double* const[8], int,
                                                     double[8]);
template void dense_sums_eight<dense_sum::dot>(const double*, const double* const[8], int,
                                               double[8]);
