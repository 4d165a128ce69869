#include <cstring>

#include "kernels/dense_sums.h"

namespace marlin {

namespace {

typedef double four_doubles __attribute__((vector_size(32)));

// Lane t of a panel is a term of sum t: eight sums, two panels, each lane
// adding its terms in index order; only the lanes run side by side.
template <dense_sum Sum>
[[gnu::always_inline]] inline void two_panels(const double* x, const double* p0, const double* p1,
                                              int w, double out[8]) {
  four_doubles a0 = {0.0, 0.0, 0.0, 0.0};
  four_doubles a1 = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k < w; ++k) {
    const four_doubles v = {x[k], x[k], x[k], x[k]};
    four_doubles y0, y1;
    std::memcpy(&y0, p0 + 4 * k, sizeof y0);
    std::memcpy(&y1, p1 + 4 * k, sizeof y1);
    if constexpr (Sum == dense_sum::dot) {
      a0 += v * y0;
      a1 += v * y1;
    } else {
      const four_doubles d0 = v - y0;
      const four_doubles d1 = v - y1;
      a0 += d0 * d0;
      a1 += d1 * d1;
    }
  }
  std::memcpy(out, &a0, sizeof a0);
  std::memcpy(out + 4, &a1, sizeof a1);
}

}  // namespace

// Built twice, for processors with AVX2 and for all others; the loader's
// choice changes the speed only (no contraction into fused operations).
// ThreadSanitizer builds take the one plain version: the loader would run
// the instrumented chooser before the sanitizer is ready.
#ifdef __SANITIZE_THREAD__
#define MARLIN_WIDE_CLONES
#else
#define MARLIN_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#endif

MARLIN_WIDE_CLONES void distance2_two_panels(
    const double* x, const double* p0, const double* p1, int w, double out[8]) {
  two_panels<dense_sum::distance2>(x, p0, p1, w, out);
}

MARLIN_WIDE_CLONES void dot_two_panels(
    const double* x, const double* p0, const double* p1, int w, double out[8]) {
  two_panels<dense_sum::dot>(x, p0, p1, w, out);
}

template <>
void dense_two_panels<dense_sum::distance2>(const double* x, const double* p0, const double* p1,
                                            int w, double out[8]) {
  distance2_two_panels(x, p0, p1, w, out);
}

template <>
void dense_two_panels<dense_sum::dot>(const double* x, const double* p0, const double* p1, int w,
                                      double out[8]) {
  dot_two_panels(x, p0, p1, w, out);
}

}  // namespace marlin
