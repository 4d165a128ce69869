// volume_filter: argument checks of the core, then the special-kernel mask
// path or the general-kernel convolution.

#include "volume/volume_filter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "common/class_dispatch.h"
#include "volume/volume_filter_parts.h"

namespace marlin::ext {

namespace msg = volume_filter_message;
using volume_filter_parts::extents3;

namespace {

constexpr std::size_t no_size = std::numeric_limits<std::size_t>::max();

bool accepted_volume_class(class_id c) noexcept {
  return c == class_id::logical || is_numeric(c) || c == class_id::int64 || c == class_id::uint64;
}

// Non-empty, at most 3-D, with data, and an element count that does not
// overflow (a view announcing more than memory can hold is refused here).
bool at_most_3d(const typed_array& a) noexcept {
  if (a.ndims() > 3 || a.dims.empty() || !a.data) return false;
  std::size_t n = 1;
  for (std::size_t d : a.dims) {
    if (d == 0 || __builtin_mul_overflow(n, d, &n)) return false;
  }
  return true;
}

extents3 volume_extents(const typed_array& v) noexcept {
  return {v.extent(0), v.extent(1), v.extent(2)};
}

// a + 2 * m, or no_size on overflow.
std::size_t padded_extent(std::size_t a, std::size_t m) noexcept {
  std::size_t twice = 0, r = 0;
  if (__builtin_mul_overflow(m, std::size_t{2}, &twice) || __builtin_add_overflow(a, twice, &r)) {
    return no_size;
  }
  return r;
}

// Padded extents whose element count, in bytes of `element`, still fits
// the address space and pointer differences; false otherwise.
bool make_padded(extents3 v, extents3 margin, std::size_t element, extents3& p) noexcept {
  p = {padded_extent(v.x, margin.x), padded_extent(v.y, margin.y), padded_extent(v.z, margin.z)};
  if (p.x == no_size || p.y == no_size || p.z == no_size) return false;
  std::size_t n = 0, bytes = 0;
  if (__builtin_mul_overflow(p.x, p.y, &n) || __builtin_mul_overflow(n, p.z, &n) ||
      __builtin_mul_overflow(n, element, &bytes)) {
    return false;
  }
  return bytes <= static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
}

// The provider kept its side of the contract for a padded request: extents
// exactly p, double values or one byte per element.
bool padded_result_ok(const typed_array& a, bool want_double, extents3 p) noexcept {
  if (!a.data || a.ndims() > 3) return false;
  const bool class_ok = want_double ? a.cls == class_id::float64
                                    : a.cls == class_id::logical || a.cls == class_id::uint8 ||
                                          a.cls == class_id::int8;
  return class_ok && a.extent(0) == p.x && a.extent(1) == p.y && a.extent(2) == p.z;
}

mask_request make_request(const typed_array& v, double t, double selector, double form) {
  mask_request q;
  q.volume = &v;
  q.threshold = t;
  q.selector = selector;
  q.form = form;
  return q;
}

void ask_padded(mask_request& q, extents3 p, int outputs) noexcept {
  q.padded = true;
  q.padded_size = {p.x, p.y, p.z};
  q.outputs = outputs;
}

// An output view from the factory, or the message for why there is none.
const char* create_output(array_factory& outputs, class_id cls, const typed_array& volume,
                          const char* creation_message, typed_array& out) noexcept {
  out = outputs.create(cls, volume.dims);
  if (out.cls == class_id::unknown) return creation_message;
  if (!out.data) return msg::getting_pointer;
  return nullptr;
}

// ---- special kernels ------------------------------------------------------

struct special_plan {
  double selector = 0;
  int code = 0;
};

const char* plan_special(double k, special_plan& plan) noexcept {
  if (!std::isfinite(k) || k < -64 || k > 127) return msg::bad_kernel_value;
  const int s = static_cast<int>(k);  // toward zero
  if (s < 0) {
    plan = {-1, s + 64};
  } else if (s < 64) {
    plan = {0, s};
  } else {
    plan = {1, s - 64};
  }
  if (plan.code >= 5) return msg::not_implemented;
  return nullptr;
}

// Codes 1 to 4 on the padded mask: out(x, y, z) is 1 where the count at
// padded (x+1, y+1, z+1) reaches the requirement. Code 1 erodes by the full
// cube; codes 2 to 4 dilate.
void mark_neighbourhood(int code, const std::uint8_t* mask, double count, extents3 ve, extents3 p,
                        std::uint8_t* counts, std::uint8_t* out) noexcept {
  namespace parts = volume_filter_parts;
  const parts::neighbourhood_table& table = code == 2   ? parts::neighbourhood_7()
                                            : code == 3 ? parts::neighbourhood_19()
                                                        : parts::neighbourhood_27();
  const std::uint8_t required = code == 1 ? 27 : 1;
  const parts::counting_way way = code == 2 ? parts::counting_way::scatter
                                            : parts::choose_counting_way(ve.total(), count, mask);
  parts::count_neighbours(mask, counts, p, table, way, code == 2);
  for (std::size_t z = 0; z < ve.z; ++z) {
    for (std::size_t y = 0; y < ve.y; ++y) {
      const std::uint8_t* c = counts + 1 + (y + 1) * p.x + (z + 1) * p.slice();
      parts::mark_at_least(c, out + (y + z * ve.y) * ve.x, ve.x, required);
    }
  }
}

volume_filter_result run_special(const typed_array& v, double t, double k,
                                 const mask_provider& masks, work_allocator& memory,
                                 array_factory& outputs) {
  volume_filter_result res;
  special_plan plan;
  if ((res.error = plan_special(k, plan))) return res;

  mask_request q = make_request(v, t, plan.selector, 1);
  if (plan.code == 0) {
    res.output = masks(q).array;
    res.output_from_mask = true;
    return res;
  }

  const extents3 ve = volume_extents(v);
  extents3 p;
  if (!make_padded(ve, {1, 1, 1}, 1, p)) {
    res.error = msg::creating_array;
    return res;
  }
  ask_padded(q, p, 2);
  const mask_result m = masks(q);
  if (!padded_result_ok(m.array, false, p)) {
    res.error = msg::bad_mask_result;
    return res;
  }
  const auto* mask = m.array.as<const std::uint8_t>();

  work_buffer<std::uint8_t> counts(memory, p.total());
  if (!counts) {
    res.error = msg::creating_array;
    return res;
  }
  if ((res.error = create_output(outputs, class_id::logical, v, msg::creating_array, res.output))) {
    return res;
  }

  mark_neighbourhood(plan.code, mask, m.count, ve, p, counts.get(), res.output.as<std::uint8_t>());
  return res;
}

// ---- general kernels ------------------------------------------------------

// Converts one row of convolved values into the output class.
template <class T>
void store_row(const double* acc, std::size_t n, T* out, class_id cls, double t) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    const double v = acc[i];
    if (cls == class_id::logical) {
      out[i] = static_cast<T>(v >= t ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
      out[i] = static_cast<T>(v);
    } else if constexpr (std::is_signed_v<T>) {
      out[i] = static_cast<T>(volume_filter_parts::round_to_int32(v));  // low bits
    } else {
      out[i] = static_cast<T>(volume_filter_parts::round_to_uint32(v));  // low bits
    }
  }
}

class_id general_output_class(int outtype, class_id volume_class) noexcept {
  switch (outtype) {
    case 1:
      return class_id::logical;
    case 2:
      return class_id::float64;
    case 3:
      return class_id::float32;
    default:
      return volume_class;
  }
}

// Taps in column-major kernel order (kz, then ky, then kx), each reading
// the padded copy at its offset from the output element; zero weights are
// skipped, NaN weights are not. Returns the number of taps.
std::size_t collect_taps(const typed_array& kernel, extents3 p,
                         volume_filter_parts::kernel_tap* taps) noexcept {
  const extents3 ke = volume_extents(kernel);
  const auto px = static_cast<std::ptrdiff_t>(p.x), s = static_cast<std::ptrdiff_t>(p.slice());
  auto at = [&](std::size_t x, std::size_t y, std::size_t z) {
    return static_cast<std::ptrdiff_t>(x) + static_cast<std::ptrdiff_t>(y) * px +
           static_cast<std::ptrdiff_t>(z) * s;
  };
  const std::ptrdiff_t off = at((ke.x - 1) / 2, (ke.y - 1) / 2, (ke.z - 1) / 2);
  const double* w = kernel.as<const double>();
  std::size_t n = 0;
  for (std::size_t kz = 0; kz < ke.z; ++kz) {
    for (std::size_t ky = 0; ky < ke.y; ++ky) {
      for (std::size_t kx = 0; kx < ke.x; ++kx) {
        const double weight = w[kx + ke.x * (ky + ke.y * kz)];
        if (weight != 0) taps[n++] = {weight, off - at(kx, ky, kz)};
      }
    }
  }
  return n;
}

// Convolves row by row into `row`, then stores each row in the output class.
void convolve_volume(const double* padded, extents3 p, extents3 h, extents3 ve,
                     const volume_filter_parts::kernel_tap* taps, std::size_t n, double* row,
                     typed_array& output, double t) noexcept {
  const class_id cls = output.cls;
  dispatch_numeric(cls == class_id::logical ? class_id::uint8 : cls, [&](auto tag) {
    using T = typename decltype(tag)::type;
    T* out = output.as<T>();
    for (std::size_t z = 0; z < ve.z; ++z) {
      for (std::size_t y = 0; y < ve.y; ++y) {
        const double* src = padded + h.x + (y + h.y) * p.x + (z + h.z) * p.slice();
        volume_filter_parts::convolve_row(src, taps, n, row, ve.x);
        store_row(row, ve.x, out + (y + z * ve.y) * ve.x, cls, t);
      }
    }
  });
}

volume_filter_result run_general(const typed_array& v, const typed_array& kernel, int outtype,
                                 double t, const mask_provider& masks, work_allocator& memory,
                                 array_factory& outputs) {
  namespace parts = volume_filter_parts;
  volume_filter_result res;
  const extents3 ve = volume_extents(v);
  const extents3 ke = volume_extents(kernel);
  const extents3 h{ke.x - 1, ke.y - 1, ke.z - 1};
  extents3 p;
  if (!make_padded(ve, h, sizeof(double), p)) {
    res.error = msg::creating_array;
    return res;
  }
  mask_request q = make_request(v, 0, 2, 2);  // the padded copy takes threshold 0
  ask_padded(q, p, 1);
  const mask_result b = masks(q);
  if (!padded_result_ok(b.array, true, p)) {
    res.error = msg::bad_mask_result;
    return res;
  }
  double* padded = b.array.as<double>();

  // The accumulator holds one output row: each element's sum is complete
  // before the next row starts, so a full padded accumulator is not needed.
  const std::size_t n_taps = kernel.numel();
  const std::size_t row_doubles = ve.x;
  static_assert(sizeof(parts::kernel_tap) % sizeof(double) == 0);
  const std::size_t tap_doubles = sizeof(parts::kernel_tap) / sizeof(double);
  std::size_t block_doubles = 0;
  if (__builtin_mul_overflow(n_taps, tap_doubles, &block_doubles) ||
      __builtin_add_overflow(block_doubles, row_doubles, &block_doubles)) {
    res.error = msg::creating_array;
    return res;
  }
  work_buffer<double> block(memory, block_doubles);
  if (!block) {
    res.error = msg::creating_array;
    return res;
  }
  const class_id out_cls = general_output_class(outtype, v.cls);
  if ((res.error = create_output(outputs, out_cls, v, msg::creating_temporary, res.output)))
    return res;

  parts::replicate_edges(padded, p, h);
  auto* taps = reinterpret_cast<parts::kernel_tap*>(block.get() + row_doubles);
  const std::size_t n = collect_taps(kernel, p, taps);
  convolve_volume(padded, p, h, ve, taps, n, block.get(), res.output, t);
  return res;
}

}  // namespace

const char* volume_threshold_error(class_id c, double t) noexcept {
  bool ok = false;
  switch (c) {
    case class_id::logical:
      ok = t >= 0 && t <= 1;
      break;
    case class_id::float64:
      ok = !std::isnan(t);
      break;
    // Finite once rounded to single: below the midpoint of the largest
    // single and 2^128.
    case class_id::float32:
      ok = std::fabs(t) < 0x1.ffffffp127;
      break;
    case class_id::int8:
      ok = t >= -128.0 && t < 127.5;
      break;
    case class_id::uint8:
      ok = t >= 0 && t < 255.5;
      break;
    case class_id::int16:
      ok = t >= -32768.0 && t < 32767.5;
      break;
    case class_id::uint16:
      ok = t >= 0 && t < 65535.5;
      break;
    case class_id::int32:
      ok = t >= -2147483648.0 && t < 2147483647.5;
      break;
    case class_id::uint32:
      ok = t >= 0 && t <= 4294967295.5;
      break;
    default:
      return msg::bad_input_class;
  }
  return ok ? nullptr : msg::bad_threshold_value;
}

volume_filter_result run_volume_filter(const typed_array& volume, const typed_array& kernel,
                                       int outtype, double threshold, const mask_provider& masks,
                                       work_allocator& memory, array_factory& outputs) {
  volume_filter_result res;
  if (!accepted_volume_class(volume.cls) || !at_most_3d(volume)) {
    res.error = msg::bad_volume;
  } else if (kernel.cls != class_id::float64 || !at_most_3d(kernel)) {
    res.error = msg::bad_kernel;
  } else if (outtype < 0 || outtype > 3) {
    res.error = msg::bad_output_type;
  } else if (!std::isfinite(threshold)) {
    res.error = msg::bad_threshold_argument;
  } else {
    res.error = volume_threshold_error(volume.cls, threshold);
  }
  if (!res.error && !masks) res.error = msg::bad_mask_result;
  if (res.error) return res;

  const std::size_t n = kernel.numel();
  if (n == 1)
    return run_special(volume, threshold, kernel.as<const double>()[0], masks, memory, outputs);
  if (n == 2 || n == 4) {
    res.error = msg::not_implemented;
    return res;
  }
  if (kernel.extent(0) % 2 == 0 || kernel.extent(1) % 2 == 0 || kernel.extent(2) % 2 == 0) {
    res.error = msg::bad_kernel_shape;
    return res;
  }
  return run_general(volume, kernel, outtype, threshold, masks, memory, outputs);
}

}  // namespace marlin::ext
