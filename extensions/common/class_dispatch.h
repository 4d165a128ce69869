#pragma once
// One dispatch on the element class: the functor is instantiated once per
// element type, so cores are written as a single template.

#include <cstdint>
#include <utility>

#include "common/typed_array.h"

namespace marlin::ext {

// Tag passed to the functor: `type` is the element type, `id` the class it
// stands for (logical and uint8 share the byte type but not the id).
template <class_id Id, class T>
struct class_tag {
  using type = T;
  static constexpr class_id id = Id;
};

using logical_tag = class_tag<class_id::logical, std::uint8_t>;
using float64_tag = class_tag<class_id::float64, double>;
using float32_tag = class_tag<class_id::float32, float>;
using int8_tag = class_tag<class_id::int8, std::int8_t>;
using uint8_tag = class_tag<class_id::uint8, std::uint8_t>;
using int16_tag = class_tag<class_id::int16, std::int16_t>;
using uint16_tag = class_tag<class_id::uint16, std::uint16_t>;
using int32_tag = class_tag<class_id::int32, std::int32_t>;
using uint32_tag = class_tag<class_id::uint32, std::uint32_t>;

// Calls f(tag) for double, single and the 8- to 32-bit integer classes.
// Returns false, without calling f, for any other class.
template <class F>
bool dispatch_numeric(class_id c, F&& f) {
  switch (c) {
    case class_id::float64:
      f(float64_tag{});
      return true;
    case class_id::float32:
      f(float32_tag{});
      return true;
    case class_id::int8:
      f(int8_tag{});
      return true;
    case class_id::uint8:
      f(uint8_tag{});
      return true;
    case class_id::int16:
      f(int16_tag{});
      return true;
    case class_id::uint16:
      f(uint16_tag{});
      return true;
    case class_id::int32:
      f(int32_tag{});
      return true;
    case class_id::uint32:
      f(uint32_tag{});
      return true;
    default:
      return false;
  }
}

// As dispatch_numeric, and logical (byte elements) as well.
template <class F>
bool dispatch_numeric_or_logical(class_id c, F&& f) {
  if (c == class_id::logical) {
    f(logical_tag{});
    return true;
  }
  return dispatch_numeric(c, std::forward<F>(f));
}

}  // namespace marlin::ext
