#ifndef MARLIN_EXT_BINDING_OCTAVE_FACE_H
#define MARLIN_EXT_BINDING_OCTAVE_FACE_H

// What the Octave-native faces (NAME.oct) share: their inputs as the shared
// argument checks read them, outputs made as Octave's own arrays, and the
// host's way of reporting. Octave's MEX layer copies every cell element in
// and every array out; these faces read and build Octave's values directly.

#include <octave/oct.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/face_arguments.h"
#include "common/work_allocator.h"

namespace marlin::ext::octave_face {

// The same name a module's message carries in front of it.
[[noreturn]] inline void report(const char* function, const char* message) {
  error("%s: %s", function, message);
}

inline void warn(const std::string& message) { warning("%s", message.c_str()); }

inline class_id class_of(const octave_value& v) {
  if (v.is_double_type()) return class_id::float64;
  if (v.is_string()) return class_id::text;
  if (v.islogical()) return class_id::logical;
  if (v.iscell()) return class_id::cell;
  if (v.is_single_type()) return class_id::float32;
  if (v.isstruct()) return class_id::structure;
  if (v.is_int8_type()) return class_id::int8;
  if (v.is_uint8_type()) return class_id::uint8;
  if (v.is_int16_type()) return class_id::int16;
  if (v.is_uint16_type()) return class_id::uint16;
  if (v.is_int32_type()) return class_id::int32;
  if (v.is_uint32_type()) return class_id::uint32;
  if (v.is_int64_type()) return class_id::int64;
  if (v.is_uint64_type()) return class_id::uint64;
  return class_id::unknown;
}

inline std::vector<std::size_t> extents_of(const dim_vector& d) {
  std::vector<std::size_t> e;
  for (int i = 0; i < d.ndims(); ++i) e.push_back(static_cast<std::size_t>(d(i)));
  return e;
}

class octave_arguments final : public text_arguments<char> {
 public:
  explicit octave_arguments(const octave_value_list& in) : in_(in) {}
  int size() const noexcept override { return in_.length(); }
  argument_facts facts(int i) const override {
    const octave_value& v = in_(i);
    const dim_vector d = v.dims();
    argument_facts f;
    f.cls = class_of(v);
    f.complex = v.iscomplex();
    f.sparse = v.issparse();
    f.ndims = static_cast<std::size_t>(d.ndims());
    f.count = static_cast<std::size_t>(v.numel());
    f.columns = 1;
    for (int k = 1; k < d.ndims(); ++k) f.columns *= static_cast<std::size_t>(d(k));
    return f;
  }
  double number(int i) const override { return in_(i).double_value(); }
  bool logical(int i, bool&) const override { return in_(i).bool_value(); }
  bool name(int i, char* text, std::size_t size) const override {
    const basic_text_span<char> t = this->text(i);
    if (t.size >= size) return false;
    std::copy(t.data, t.data + t.size, text);
    text[t.size] = '\0';
    return true;
  }
  // The characters stay with the argument: the array handed out shares them.
  basic_text_span<char> text(int i) const override {
    const charNDArray c = in_(i).char_array_value();
    return {c.numel() == 0 ? nullptr : c.data(), static_cast<std::size_t>(c.numel())};
  }

 private:
  const octave_value_list& in_;
};

// Logical, char and double arrays as Octave's own. A value is made from an
// array only once the core has filled it: Octave may narrow a one-element
// array into a scalar of its own, which later writes would miss.
class octave_outputs final : public array_factory {
 public:
  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    try {
      dim_vector d = dim_vector::alloc(static_cast<int>(dims.size()));
      for (std::size_t i = 0; i < dims.size(); ++i)
        d.xelem(static_cast<int>(i)) = static_cast<octave_idx_type>(dims[i]);
      const std::size_t before = made_.size();
      void* data = nullptr;
      if (cls == class_id::logical) data = fill<boolNDArray>(d, false);
      if (cls == class_id::text) data = fill<charNDArray>(d, '\0');
      if (cls == class_id::float64) data = fill<NDArray>(d, 0.0);
      if (made_.size() == before) return typed_array{};  // no other class is asked for
      return typed_array{cls, dims, data};
    } catch (...) {
      return typed_array{};
    }
  }
  // The i-th array created, as an Octave value.
  octave_value value(std::size_t i) const {
    return std::visit(
        [](const auto& a) {
          if constexpr (std::is_same_v<std::decay_t<decltype(a)>, charNDArray>)
            return octave_value(a, '\'');
          else
            return octave_value(a);
        },
        made_[i]);
  }

 private:
  template <class Array, class T>
  void* fill(const dim_vector& d, T zero) {
    Array a(d, zero);
    void* data = a.numel() == 0 ? nullptr : a.fortran_vec();
    made_.emplace_back(std::move(a));
    return data;
  }

  std::vector<std::variant<boolNDArray, charNDArray, NDArray>> made_;
};

}  // namespace marlin::ext::octave_face

#endif
