#pragma once
// Typed-array model shared by the extension cores: a non-owning view of a
// column-major array (class, extents, data), free of any host type.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marlin::ext {

// Class numbers as the host numbers them, so bindings can convert by value.
enum class class_id : int {
  unknown = 0,
  cell = 1,
  structure = 2,
  logical = 3,  // one byte per element, 0 or 1
  text = 4,     // 16-bit code units
  float64 = 6,
  float32 = 7,
  int8 = 8,
  uint8 = 9,
  int16 = 10,
  uint16 = 11,
  int32 = 12,
  uint32 = 13,
  int64 = 14,
  uint64 = 15,
};

// Bytes per element of the data classes; 0 for cell, struct and unknown.
constexpr std::size_t element_size(class_id c) noexcept {
  switch (c) {
    case class_id::logical:
    case class_id::int8:
    case class_id::uint8:
      return 1;
    case class_id::text:
    case class_id::int16:
    case class_id::uint16:
      return 2;
    case class_id::float32:
    case class_id::int32:
    case class_id::uint32:
      return 4;
    case class_id::float64:
    case class_id::int64:
    case class_id::uint64:
      return 8;
    default:
      return 0;
  }
}

// Double, single and the 8- to 32-bit integer classes.
constexpr bool is_numeric(class_id c) noexcept {
  const int n = static_cast<int>(c);
  return n >= static_cast<int>(class_id::float64) && n <= static_cast<int>(class_id::uint32);
}

// A view: the caller owns the data. Extents are column-major (first fastest);
// there are always at least two of them for arrays coming from a host.
struct typed_array {
  class_id cls = class_id::unknown;
  std::vector<std::size_t> dims;
  void* data = nullptr;

  std::size_t numel() const noexcept {
    if (dims.empty()) return 0;
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    return n;
  }
  std::size_t ndims() const noexcept { return dims.size(); }
  // Extent of axis i, 1 beyond the stored ones (a 2-D array has Z = 1).
  std::size_t extent(std::size_t i) const noexcept { return i < dims.size() ? dims[i] : 1; }
  bool empty() const noexcept { return numel() == 0; }

  template <class T>
  T* as() const noexcept {
    return static_cast<T*>(data);
  }
};

}  // namespace marlin::ext
