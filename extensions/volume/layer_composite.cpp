// layer_composite: the layers are blended tile by tile, every layer into a
// tile of the accumulator before the next tile, so the accumulator stays
// in cache. Each pixel still sees the layers in list order with the same
// operations, so the result is that of one pass per layer over the image.

#include "volume/layer_composite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace marlin::ext {

namespace msg = layer_composite_message;

namespace {

constexpr std::size_t tile = 2048;

bool extent_of(double v, std::size_t& out) noexcept {
  if (!(v > -1) || !(v < 2147483648.0)) return false;  // NaN fails both
  out = static_cast<std::size_t>(std::trunc(v) < 0 ? 0 : std::trunc(v));
  return true;
}

const char* check_layer(const scene_layer& l, std::size_t pixels) noexcept {
  const bool types = l.pixel.cls == class_id::uint8 && l.pixel.ndims() <= 3 &&
                     l.alpha.cls == class_id::float64 && l.alpha.ndims() <= 2;
  if (!types) return msg::layer_types;
  const std::size_t p = l.pixel.numel(), a = l.alpha.numel();
  if ((p != pixels && p != 3 * pixels) || (a != 1 && a != pixels)) return msg::layer_sizes;
  if ((p != 0 && l.pixel.data == nullptr) || (a != 0 && l.alpha.data == nullptr))
    return msg::layer_types;
  return nullptr;
}

// acc[c][k] = b * acc[c][k] + a * p for the tile [from, from + n).
void blend(const scene_layer& l, std::size_t pixels, std::size_t from, std::size_t n,
           float* acc) noexcept {
  const auto* px = l.pixel.as<const std::uint8_t>();
  const auto* alpha = l.alpha.as<const double>();
  const bool grey = l.pixel.numel() == pixels, constant = l.alpha.numel() == 1;
  for (std::size_t c = 0; c < 3; ++c) {
    const std::uint8_t* p = px + (grey ? 0 : c * pixels) + from;
    float* out = acc + c * tile;
    if (constant) {
      const auto a = static_cast<float>(alpha[0]);
      const float b = 1.0f - a;
      for (std::size_t k = 0; k < n; ++k) out[k] = b * out[k] + a * static_cast<float>(p[k]);
    } else {
      const double* al = alpha + from;
      for (std::size_t k = 0; k < n; ++k) {
        const auto a = static_cast<float>(al[k]);
        const float b = 1.0f - a;
        out[k] = b * out[k] + a * static_cast<float>(p[k]);
      }
    }
  }
}

// acc + 0.5 (exact in double) truncated, low 8 bits.
std::uint8_t to_byte(float acc) noexcept {
  const double v = static_cast<double>(acc) + 0.5;
  if (!(v > -9.2e18 && v < 9.2e18)) return 0;
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

}  // namespace

layer_composite_result composite_layers(double width, double height,
                                        const std::uint8_t background[3],
                                        const std::vector<scene_layer>& layers,
                                        work_allocator& memory, array_factory& arrays) {
  layer_composite_result res;
  std::size_t w = 0, h = 0;
  if (!extent_of(height, h)) {
    res.error = msg::height;
    return res;
  }
  if (!extent_of(width, w)) {
    res.error = msg::width;
    return res;
  }
  res.output = arrays.create(class_id::uint8, {h, w, 3});
  if (res.output.cls == class_id::unknown) {
    res.error = msg::creating_output;
    return res;
  }
  const std::size_t pixels = h * w;
  if (res.output.data == nullptr && pixels != 0) {
    res.error = msg::output_data;
    return res;
  }
  work_buffer<float> acc(memory, 3 * tile);
  if (!acc) {
    res.error = msg::allocating_accumulator;
    return res;
  }
  for (const scene_layer& l : layers) {
    if ((res.error = check_layer(l, pixels))) return res;
  }
  auto* out = res.output.as<std::uint8_t>();
  for (std::size_t from = 0; from < pixels; from += tile) {
    const std::size_t n = std::min(tile, pixels - from);
    for (std::size_t c = 0; c < 3; ++c)
      std::fill(acc.get() + c * tile, acc.get() + c * tile + n, static_cast<float>(background[c]));
    for (const scene_layer& l : layers) blend(l, pixels, from, n, acc.get());
    for (std::size_t c = 0; c < 3; ++c) {
      const float* a = acc.get() + c * tile;
      std::uint8_t* o = out + c * pixels + from;
      for (std::size_t k = 0; k < n; ++k) o[k] = to_byte(a[k]);
    }
  }
  return res;
}

}  // namespace marlin::ext
