// find_first_nonzero: a linear scan; single and 32-bit integers are tested
// by their bits, so a single -0.0 stops the search.

#include "numeric/leading_index.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/class_dispatch.h"

namespace marlin::ext {
namespace {

// Non-zero test of element i: doubles by value, the other classes by the
// bits of their storage (read through memcpy, whatever the element type).
template <class T>
bool nonzero(const void* data, std::size_t i) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(data) + i * sizeof(T), sizeof v);
  return v != 0;
}

template <class T>
std::size_t scan(const void* p, std::size_t n, search_start start) {
  if (start.backward) {
    for (std::size_t i = start.position + 1; i-- > 0;)
      if (nonzero<T>(p, i)) return i;
    return not_found;
  }
  for (std::size_t i = start.position; i < n; ++i)
    if (nonzero<T>(p, i)) return i;
  return not_found;
}

}  // namespace

bool start_from(double s, std::size_t n, search_start& start) noexcept {
  if (!std::isfinite(s)) return false;
  const double t = std::trunc(s);
  const double count = static_cast<double>(n);
  if (t >= 1 && t - 1 < count) {
    start = {static_cast<std::size_t>(t - 1), false};
    return true;
  }
  if (t <= -1 && count + t >= 0) {
    start = {static_cast<std::size_t>(count + t), true};
    return true;
  }
  return false;
}

bool leading_class_accepted(class_id c) noexcept { return c == class_id::logical || is_numeric(c); }

std::size_t find_first_nonzero(const typed_array& x, search_start start) noexcept {
  const std::size_t n = x.numel();
  if (n == 0 || start.position >= n) return not_found;
  switch (x.cls) {
    case class_id::float64:
      return scan<double>(x.data, n, start);
    case class_id::float32:
    case class_id::int32:
    case class_id::uint32:
      return scan<std::uint32_t>(x.data, n, start);
    case class_id::int16:
    case class_id::uint16:
      return scan<std::uint16_t>(x.data, n, start);
    case class_id::logical:
    case class_id::int8:
    case class_id::uint8:
      return scan<std::uint8_t>(x.data, n, start);
    default:
      return not_found;
  }
}

std::vector<double> subscripts_of(std::size_t k, const std::vector<std::size_t>& dims) {
  std::vector<double> sub;
  sub.reserve(dims.size());
  for (std::size_t d : dims) {
    if (d == 0) {
      sub.push_back(1);
      continue;
    }
    sub.push_back(static_cast<double>(k % d + 1));
    k /= d;
  }
  return sub;
}

}  // namespace marlin::ext
