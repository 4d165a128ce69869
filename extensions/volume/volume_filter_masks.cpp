// Neighbour counting for the binary erosion and dilation of special kernels.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "volume/volume_filter_parts.h"

namespace marlin::ext::volume_filter_parts {

namespace {

constexpr neighbourhood_table make_table(int points) {
  neighbourhood_table t{};
  for (int i = 0; i < 27; ++i) {
    const int dx = i % 3, dy = (i / 3) % 3, dz = i / 9;
    const int off_axis = (dx != 1) + (dy != 1) + (dz != 1);
    // 7: centre and faces; 19: all but the corners; 27: everything.
    const int reach = points == 7 ? 1 : points == 19 ? 2 : 3;
    t[static_cast<std::size_t>(i)] = off_axis <= reach ? 1 : 0;
  }
  return t;
}

constexpr neighbourhood_table table_7 = make_table(7);
constexpr neighbourhood_table table_19 = make_table(19);
constexpr neighbourhood_table table_27 = make_table(27);

// Table entries as linear offsets in the padded array.
int table_offsets(const neighbourhood_table& table, extents3 padded, std::ptrdiff_t* out) noexcept {
  const auto px = static_cast<std::ptrdiff_t>(padded.x);
  const auto s = static_cast<std::ptrdiff_t>(padded.slice());
  int n = 0;
  for (int i = 0; i < 27; ++i) {
    if (table[static_cast<std::size_t>(i)] == 0) continue;
    out[n++] = (i % 3 - 1) + ((i / 3) % 3 - 1) * px + (i / 9 - 1) * s;
  }
  return n;
}

// Adds (src[i] != 0) into dst[i], or sets dst[i] to 1 where src[i] is
// nonzero; the two ranges never overlap.
void add_shifted(std::uint8_t* dst, const std::uint8_t* src, std::size_t n,
                 bool set_to_one) noexcept {
  std::size_t i = 0;
#if defined(__GNUC__)
  // Sixteen bytes at a time; a lane comparison gives -1 where src is set.
  typedef std::uint8_t bytes16 __attribute__((vector_size(16)));
  const bytes16 zero = {};
  for (; i + 16 <= n; i += 16) {
    bytes16 d, m;
    std::memcpy(&d, dst + i, 16);
    std::memcpy(&m, src + i, 16);
    const bytes16 set = reinterpret_cast<bytes16>(m != zero);
    d = set_to_one ? (d | (set & 1)) : static_cast<bytes16>(d - set);
    std::memcpy(dst + i, &d, 16);
  }
#endif
  if (set_to_one) {
    for (; i < n; ++i) dst[i] = static_cast<std::uint8_t>(dst[i] | (src[i] != 0));
  } else {
    for (; i < n; ++i) dst[i] = static_cast<std::uint8_t>(dst[i] + (src[i] != 0));
  }
}

// Element by element, each nonzero mask byte raising its neighbours. Where
// vectors are available, sixteen sources go together: blocks without a set
// byte are skipped, and a zero byte inside a block adds nothing.
void count_by_scatter(const std::uint8_t* mask, std::uint8_t* counts, std::size_t lo,
                      std::size_t hi, const std::ptrdiff_t* offsets, int n,
                      bool set_to_one) noexcept {
  std::size_t p = lo;
#if defined(__GNUC__)
  for (; p + 16 <= hi; p += 16) {
    std::uint64_t words[2];
    std::memcpy(words, mask + p, 16);
    if ((words[0] | words[1]) == 0) continue;
    for (int k = 0; k < n; ++k) add_shifted(counts + p + offsets[k], mask + p, 16, set_to_one);
  }
#endif
  for (; p < hi; ++p) {
    if (mask[p] == 0) continue;
    std::uint8_t* c = counts + p;
    if (set_to_one) {
      for (int k = 0; k < n; ++k) c[offsets[k]] = 1;
    } else {
      for (int k = 0; k < n; ++k) ++c[offsets[k]];
    }
  }
}

// The shifted passes, taken block by block of the counts so that a block
// stays in cache while every offset is added into it. Position q receives
// mask[q - d] for each offset d whose source q - d lies in [lo, hi), which
// is exactly what the pass "counts[p + d] += mask[p], p in [lo, hi)" gives.
// dst[i] receives (src[i - d] != 0) for every offset d: all offsets in one
// sweep, so that each count is loaded and stored once.
template <bool SetToOne>
void add_all_shifted(std::uint8_t* dst, const std::uint8_t* src, const std::ptrdiff_t* offsets,
                     int n, std::size_t len) noexcept {
  std::size_t i = 0;
#if defined(__GNUC__)
  typedef std::uint8_t bytes16 __attribute__((vector_size(16)));
  const bytes16 zero = {};
  for (; i + 16 <= len; i += 16) {
    bytes16 acc;
    std::memcpy(&acc, dst + i, 16);
    for (int k = 0; k < n; ++k) {
      bytes16 m;
      std::memcpy(&m, src + (static_cast<std::ptrdiff_t>(i) - offsets[k]), 16);
      const bytes16 set = reinterpret_cast<bytes16>(m != zero);
      if constexpr (SetToOne) {
        acc |= set & 1;
      } else {
        acc -= set;
      }
    }
    std::memcpy(dst + i, &acc, 16);
  }
#endif
  for (; i < len; ++i) {
    unsigned c = dst[i];
    for (int k = 0; k < n; ++k) {
      const unsigned set = src[static_cast<std::ptrdiff_t>(i) - offsets[k]] != 0;
      c = SetToOne ? (c | set) : c + set;
    }
    dst[i] = static_cast<std::uint8_t>(c);
  }
}

void count_by_shifted_passes(const std::uint8_t* mask, std::uint8_t* counts, std::size_t lo,
                             std::size_t hi, const std::ptrdiff_t* offsets, int n,
                             bool set_to_one) noexcept {
  constexpr std::ptrdiff_t block = 8192;
  const auto l = static_cast<std::ptrdiff_t>(lo), h = static_cast<std::ptrdiff_t>(hi);
  const std::ptrdiff_t d_min = *std::min_element(offsets, offsets + n);
  const std::ptrdiff_t d_max = *std::max_element(offsets, offsets + n);
  // Where every offset's source lies in [lo, hi), all passes go together;
  // near both ends each pass keeps its own range.
  const std::ptrdiff_t all_from = l + d_max, all_to = h + d_min;
  for (std::ptrdiff_t a = l + d_min; a < h + d_max; a += block) {
    const std::ptrdiff_t b = std::min(h + d_max, a + block);
    if (a >= all_from && b <= all_to) {
      const auto len = static_cast<std::size_t>(b - a);
      if (set_to_one) {
        add_all_shifted<true>(counts + a, mask + a, offsets, n, len);
      } else {
        add_all_shifted<false>(counts + a, mask + a, offsets, n, len);
      }
      continue;
    }
    for (int k = 0; k < n; ++k) {
      const std::ptrdiff_t d = offsets[k];
      const std::ptrdiff_t from = std::max(a, l + d), to = std::min(b, h + d);
      if (from < to) {
        add_shifted(counts + from, mask + (from - d), static_cast<std::size_t>(to - from),
                    set_to_one);
      }
    }
  }
}

}  // namespace

const neighbourhood_table& neighbourhood_7() noexcept { return table_7; }
const neighbourhood_table& neighbourhood_19() noexcept { return table_19; }
const neighbourhood_table& neighbourhood_27() noexcept { return table_27; }

void count_neighbours(const std::uint8_t* mask, std::uint8_t* counts, extents3 padded,
                      const neighbourhood_table& table, counting_way way,
                      bool set_to_one) noexcept {
  std::ptrdiff_t offsets[27];
  const int n = table_offsets(table, padded, offsets);
  const std::size_t lo = padded.slice() + padded.x + 1;
  const std::size_t total = padded.total();
  if (n == 0 || total < 2 * lo) return;
  const std::size_t hi = total - lo;
  // Each offset reaches at most lo away from p, so every p + d stays inside
  // [0, total).
  if (way == counting_way::scatter) {
    count_by_scatter(mask, counts, lo, hi, offsets, n, set_to_one);
  } else {
    count_by_shifted_passes(mask, counts, lo, hi, offsets, n, set_to_one);
  }
}

void mark_at_least(const std::uint8_t* counts, std::uint8_t* out, std::size_t n,
                   std::uint8_t required) noexcept {
  std::size_t i = 0;
#if defined(__GNUC__)
  typedef std::uint8_t bytes16 __attribute__((vector_size(16)));
  const bytes16 need = bytes16{} + required;
  for (; i + 16 <= n; i += 16) {
    bytes16 c;
    std::memcpy(&c, counts + i, 16);
    const bytes16 hit = reinterpret_cast<bytes16>(c >= need) & 1;
    std::memcpy(out + i, &hit, 16);
  }
#endif
  for (; i < n; ++i) out[i] = counts[i] >= required ? 1 : 0;
}

counting_way choose_counting_way(std::size_t volume_elements, double count,
                                 const std::uint8_t* mask) noexcept {
  if (count == 0) {
    std::size_t set = 0;
    for (std::size_t i = 0; i < volume_elements; ++i) set += mask[i] != 0;
    // Nothing set: scatter, which then has nothing to do.
    if (set == 0) return counting_way::scatter;
    count = static_cast<double>(set);
  }
  return static_cast<double>(volume_elements) / count > 6 ? counting_way::scatter
                                                          : counting_way::shifted;
}

}  // namespace marlin::ext::volume_filter_parts
