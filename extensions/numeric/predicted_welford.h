#pragma once
// Welford's running mean and M2 over the elements of an array in storage
// order, every element counted, with exactly the doubles of the serial
// update
//   count += 1, d = v - mean, mean = mean + d / count, m2 = m2 + d (v - mean).
//
// The division sits on the chain from one mean to the next. A block is first
// run on predicted means, and each step's exact update from the predicted
// previous mean is formed beside it, off the chain. When every exact update
// equals its prediction bit for bit, the predicted means are, step by step,
// the serial ones (the first mean is exact, and each exact successor of an
// exact mean was predicted); otherwise the block is run again serially. The
// extremes ride along in the same loop, where the chain leaves room for them.
//
// The prediction takes the quotient as d times the reciprocal r of the
// count, with d = v - mean written as (v - mean two steps back) - (the
// previous quotient): only a multiply and a subtraction then wait for the
// previous quotient, and an addition for the previous mean.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace marlin::ext {

// The running extremes: v at 1-based position `at` replaces the minimum or
// the maximum only when strictly beyond it, so NaN never does and the first
// of equal extremes stays.
struct running_extremes {
  double minimum, maximum;
  std::size_t min_at = 0, max_at = 0;  // 0: none

  void see(double v, std::size_t at) {
    if (v > maximum) {
      maximum = v;
      max_at = at;
    }
    if (v < minimum) {
      minimum = v;
      min_at = at;
    }
  }
};

struct welford_state {
  double mean = 0, m2 = 0, count = 0;
  // For the prediction: the mean one step before `mean`, and the quotient
  // predicted for the step between them.
  double earlier = 0, quotient = 0;
};

namespace predicted_welford_detail {

typedef double pair2 __attribute__((vector_size(16)));
typedef std::int64_t bits2 __attribute__((vector_size(16)));

constexpr std::size_t block = 64;

// The serial update over p[0, n); `first` is p's 0-based position.
template <class T>
void serial(const T* p, std::size_t n, std::size_t first, welford_state& w, running_extremes& e) {
  double mean = w.mean, m2 = w.m2, count = w.count;
  for (std::size_t i = 0; i < n; ++i) {
    const double v = static_cast<double>(p[i]);
    count += 1;
    const double d = v - mean;
    mean = mean + d / count;
    m2 = m2 + d * (v - mean);
    e.see(v, first + i + 1);
  }
  w = {mean, m2, count, mean, 0};
}

// Reciprocals of the counts first + 1 ... first + block.
inline void reciprocals(std::size_t first, double* r) {
  const pair2 one = {1, 1}, two = {2, 2};
  pair2 count = {static_cast<double>(first + 1), static_cast<double>(first + 2)};
  for (std::size_t k = 0; k < block; k += 2, count += two) {
    const pair2 q = one / count;
    std::memcpy(r + k, &q, sizeof q);
  }
}

// One predicted block at 0-based position `first` (so the counts are
// first + 1 ...), with the reciprocals r; the next block's reciprocals go to
// r_next. False, leaving w as it was, when a prediction missed; the
// extremes are seen either way.
template <class T>
bool predicted(const T* p, std::size_t first, const double* r, double* r_next, welford_state& w,
               running_extremes& e) {
  const pair2 one = {1, 1}, two = {2, 2}, ahead = {double{block}, double{block}};
  pair2 count = {static_cast<double>(first + 1), static_cast<double>(first + 2)};
  pair2 count_next = count + ahead;
  double mean = w.mean, m2 = w.m2, earlier = w.earlier, quotient = w.quotient;
  bits2 missed = {0, 0};
  // One predicted step on v with reciprocal rk; the previous mean goes to
  // `before`.
  auto step = [&](double v, double rk, double& before) {
    quotient = (v - earlier) * rk - quotient * rk;
    before = mean;
    earlier = mean;
    mean = mean + quotient;
  };
  for (std::size_t k = 0; k < block; k += 2) {
    const double v0 = static_cast<double>(p[k]), v1 = static_cast<double>(p[k + 1]);
    double before0, before1;
    step(v0, r[k], before0);
    const double after0 = mean;
    step(v1, r[k + 1], before1);
    const double d0 = v0 - before0, d1 = v1 - before1;
    m2 = m2 + d0 * (v0 - after0);
    m2 = m2 + d1 * (v1 - mean);
    const pair2 exact = pair2{before0, before1} + pair2{d0, d1} / count;
    const pair2 guess = {after0, mean};
    bits2 exact_bits, guess_bits;
    std::memcpy(&exact_bits, &exact, sizeof exact);
    std::memcpy(&guess_bits, &guess, sizeof guess);
    missed |= exact_bits ^ guess_bits;
    const pair2 q = one / count_next;
    std::memcpy(r_next + k, &q, sizeof q);
    count += two;
    count_next += two;
    e.see(v0, first + k + 1);
    e.see(v1, first + k + 2);
  }
  if ((missed[0] | missed[1]) != 0) return false;
  w = {mean, m2, w.count + double{block}, earlier, quotient};
  return true;
}

}  // namespace predicted_welford_detail

// Welford's update and the extremes over p[0, n). A lone miss costs only
// its block; when misses follow each other, blocks run serially for a
// while, longer the more of them follow.
template <class T>
void welford_update(const T* p, std::size_t n, welford_state& w, running_extremes& e) {
  namespace pw = predicted_welford_detail;
  alignas(16) double r_a[pw::block], r_b[pw::block];
  double *r = r_a, *r_next = r_b;
  std::size_t i = 0, serial_blocks = 0, backoff = 0, r_at = 0;
  pw::reciprocals(0, r);
  for (; i + pw::block <= n; i += pw::block) {
    __builtin_prefetch(p + i + 16 * pw::block);
    if (serial_blocks > 0) {
      --serial_blocks;
      pw::serial(p + i, pw::block, i, w, e);
      continue;
    }
    if (r_at != i) pw::reciprocals(i, r);
    if (pw::predicted(p + i, i, r, r_next, w, e)) {
      backoff /= 2;
    } else {
      running_extremes seen = e;  // the block's extremes are already in e
      pw::serial(p + i, pw::block, i, w, seen);
      serial_blocks = backoff;
      backoff = backoff == 0 ? 1 : std::min<std::size_t>(2 * backoff, 64);
    }
    std::swap(r, r_next);
    r_at = i + pw::block;
  }
  pw::serial(p + i, n - i, i, w, e);
}

}  // namespace marlin::ext
