// "flexmask": argument checks, then one pass over the volume that writes
// each row of the mask or values at its place in the (zero-filled) result.

#include "host/flexmask.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "common/class_dispatch.h"

namespace marlin::ext {

namespace {

namespace msg = flexmask_message;

bool is_double_scalar(const typed_array* a) noexcept {
  return a != nullptr && a->cls == class_id::float64 && a->numel() == 1 && a->data != nullptr;
}

// The value of a double scalar argument, or `otherwise` when it is none.
double scalar_or(const typed_array* a, double otherwise) noexcept {
  return is_double_scalar(a) ? *a->as<const double>() : otherwise;
}

// Accepts the classes that dispatch_numeric_or_logical handles, so the later dispatch has a branch
// for any volume passed here; 64-bit integers are refused. Data may be null when there are no
// elements to read.
bool is_volume(const typed_array* a) noexcept {
  return a != nullptr && (a->cls == class_id::logical || is_numeric(a->cls)) && a->ndims() <= 3 &&
         (a->data != nullptr || a->numel() == 0);
}

struct request {
  double threshold = 0;
  int selector = 0;
  int form = 1;
  bool padded = false;
  std::size_t size[3] = {0, 0, 0};
};

// Fills r from the arguments after the volume and returns the first error, or null. The caller
// must have checked that nin is at least 4, because in[1] is read at once and in[2] and in[3]
// without a further test of nin.
const char* read_request(int nin, const typed_array* const in[], const std::size_t extent[3],
                         request& r) noexcept {
  if (!is_double_scalar(in[1]) || std::isnan(scalar_or(in[1], 0))) return msg::bad_threshold;
  r.threshold = scalar_or(in[1], 0);
  // 0.5 is no legal selector, so a missing or non-scalar argument ends in the same error as a
  // wrong value; the 0 for form works likewise.
  const double selector = scalar_or(in[2], 0.5);
  if (selector != -1 && selector != 0 && selector != 1 && selector != 2) return msg::bad_selector;
  r.selector = static_cast<int>(selector);
  const double form = scalar_or(in[3], 0);
  if (form != 1 && form != 2) return msg::bad_form;
  r.form = static_cast<int>(form);
  if (nin < 5) return nullptr;
  const typed_array* size = in[4];
  if (size == nullptr || size->cls != class_id::float64 || size->numel() != 3 || !size->data)
    return msg::bad_size;
  for (int i = 0; i < 3; ++i) {
    const double p = size->as<const double>()[i];
    // Negated so that NaN fails too. The lower bound keeps the later subtraction of the extent
    // from wrapping, and the upper one keeps the cast in range.
    if (!(p >= static_cast<double>(extent[i]) && p <= 2147483647.0 && p == std::floor(p)))
      return msg::bad_size;
    r.size[i] = static_cast<std::size_t>(p);
  }
  r.padded = true;
  return nullptr;
}

// Whether elements * bytes, the whole result, can be addressed at all.
bool addressable(const std::vector<std::size_t>& dims, std::size_t bytes) noexcept {
  // Starting from the element size makes the product a byte count, which is then held against the
  // largest pointer difference.
  std::size_t n = bytes;
  for (std::size_t d : dims)
    if (__builtin_mul_overflow(n, d, &n)) return false;
  return n <= static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

// Where each row of the volume goes in the result.
struct placement {
  std::size_t extent[3];
  // px and py are the result's extents along x and y, offset the zeros before the volume on each
  // axis. A 2x2x1 volume in a 4x4x3 result has offsets 1, 1, 1, and its first row starts at 1 + 4
  // * (1 + 4 * 1) = 21.
  std::size_t px, py, offset[3];
  std::size_t row_start(std::size_t y, std::size_t z) const noexcept {
    return offset[0] + px * ((y + offset[1]) + py * (z + offset[2]));
  }
};

// Form 1: one byte per element, 1 when selected. Returns the count of ones.
template <class T, class Selected>
std::size_t mask_rows(const T* v, const placement& at, Selected selected,
                      std::uint8_t* out) noexcept {
  std::size_t count = 0;
  for (std::size_t z = 0; z < at.extent[2]; ++z)
    for (std::size_t y = 0; y < at.extent[1]; ++y) {
      const T* src = v + at.extent[0] * (y + at.extent[1] * z);
      // Writing stays inside the volume's place, so the padding keeps the zeros the array was
      // created with.
      std::uint8_t* dst = out + at.row_start(y, z);
      for (std::size_t x = 0; x < at.extent[0]; ++x) {
        const bool on = selected(static_cast<double>(src[x]));
        dst[x] = on ? 1 : 0;
        count += on ? 1 : 0;
      }
    }
  return count;
}

// Form 2: the value where selected (every value with keep_all), else 0.
// The nonzero values of each row are counted, while it is at hand, only
// when asked for.
template <class T, class Selected>
std::size_t value_rows(const T* v, const placement& at, bool keep_all, bool counted,
                       Selected selected, double* out) noexcept {
  std::size_t count = 0;
  const std::size_t n = at.extent[0];
  for (std::size_t z = 0; z < at.extent[2]; ++z)
    for (std::size_t y = 0; y < at.extent[1]; ++y) {
      const T* src = v + n * (y + at.extent[1] * z);
      double* dst = out + at.row_start(y, z);
      if (!keep_all) {
        for (std::size_t x = 0; x < n; ++x) {
          const double d = static_cast<double>(src[x]);
          dst[x] = selected(d) ? d : 0.0;  // never d * 0: Inf * 0 is NaN
        }
      } else if constexpr (std::is_same_v<T, double>) {
        std::memcpy(dst, src, n * sizeof(double));
      } else {
        for (std::size_t x = 0; x < n; ++x) dst[x] = static_cast<double>(src[x]);
      }
      // Counts written values, not selections: with threshold 0 and selector 1 a selected 0 is
      // left out here, though form 1 counts it. A NaN copied by keep_all does count, as NaN != 0
      // holds.
      if (counted)
        for (std::size_t x = 0; x < n; ++x) count += dst[x] != 0.0 ? 1 : 0;
    }
  return count;
}

// The casts rely on run_flexmask creating a logical array for form 1 and a double one for form 2.
template <class T, class Selected>
std::size_t fill(const T* v, const placement& at, const request& r, bool counted, Selected selected,
                 void* out) noexcept {
  if (r.form == 1) return mask_rows(v, at, selected, static_cast<std::uint8_t*>(out));
  return value_rows(v, at, r.selector == 2, counted, selected, static_cast<double*>(out));
}

// NaN is never selected: every comparison with it is false.
template <class T>
std::size_t fill_selected(const T* v, const placement& at, const request& r, bool counted,
                          void* out) noexcept {
  const double t = r.threshold;
  switch (r.selector) {
    case 1:
      return fill(
          v, at, r, counted, [t](double d) { return d >= t; }, out);
    case -1:
      return fill(
          v, at, r, counted, [t](double d) { return d <= -t; }, out);
    // A negative t is accepted: with t = -1 the two ranges overlap and every value but NaN is
    // selected.
    case 0:
      return fill(
          v, at, r, counted, [t](double d) { return d >= t || d <= -t; }, out);
    // Selector 2 ignores the threshold. Form 2 does not call this test, since keep_all copies
    // whole rows, NaN included.
    default:
      return fill(
          v, at, r, counted, [](double d) { return d != 0.0 && !std::isnan(d); }, out);
  }
}

}  // namespace

flexmask_result run_flexmask(int nout, int nin, const typed_array* const inputs[],
                             array_factory& outputs) noexcept {
  flexmask_result res;
  if (nin < 4 || nin > 5 || nout > 2 || inputs == nullptr) {
    res.error = msg::bad_arguments;
    return res;
  }
  const typed_array* volume = inputs[0];
  if (!is_volume(volume)) {
    res.error = msg::bad_volume;
    return res;
  }
  placement at{{volume->extent(0), volume->extent(1), volume->extent(2)}, 0, 0, {0, 0, 0}};
  request r;
  if ((res.error = read_request(nin, inputs, at.extent, r))) return res;

  std::vector<std::size_t> dims;
  // Copying the extents can throw, and an exception leaving this noexcept function would end the
  // process.
  try {
    dims = r.padded ? std::vector<std::size_t>(r.size, r.size + 3) : volume->dims;
  } catch (...) {
    res.error = msg::out_of_memory;
    return res;
  }
  const class_id cls = r.form == 1 ? class_id::logical : class_id::float64;
  if (!addressable(dims, element_size(cls))) {
    res.error = msg::out_of_memory;
    return res;
  }
  res.mask = outputs.create(cls, dims);
  if (res.mask.cls != cls || res.mask.data == nullptr) {
    res.error = msg::out_of_memory;
    return res;
  }
  at.px = r.padded ? r.size[0] : at.extent[0];
  at.py = r.padded ? r.size[1] : at.extent[1];
  // The division rounds down, so an odd surplus goes behind the volume: size 5 over extent 2 gives
  // offset 1, with 1 zero before and 2 after.
  for (int i = 0; r.padded && i < 3; ++i) at.offset[i] = (r.size[i] - at.extent[i]) / 2;

  std::size_t count = 0;
  // An empty volume still gets its result, all zeros when padded, and a count of 0.
  if (volume->numel() > 0) {
    dispatch_numeric_or_logical(volume->cls, [&](auto tag) {
      using T = typename decltype(tag)::type;
      count = fill_selected(volume->as<const T>(), at, r, nout >= 2, res.mask.data);
    });
  }
  res.count = static_cast<double>(count);
  return res;
}

}  // namespace marlin::ext
