#pragma once
// A function's inputs as its argument checks see them, whichever face
// (the host's mexFunction, or Octave's own) received them. Each face reads
// its host's values into this form; the checks and the messages live once,
// beside the cores.

#include <cstddef>

#include "common/text_span.h"
#include "common/typed_array.h"

namespace marlin::ext {

// What the checks ask of one input.
struct argument_facts {
  class_id cls = class_id::unknown;  // cell, structure and text included
  bool complex = false;
  bool sparse = false;
  std::size_t ndims = 0;
  std::size_t count = 0;    // number of elements
  std::size_t columns = 0;  // product of the extents after the first
};

// Real and full: neither complex nor sparse.
constexpr bool is_real_full(const argument_facts& a) noexcept { return !a.complex && !a.sparse; }

// A real full double array.
constexpr bool is_real_double(const argument_facts& a) noexcept {
  return a.cls == class_id::float64 && is_real_full(a);
}

// A char array of one row (or empty): as many elements as columns.
constexpr bool is_text_row(const argument_facts& a) noexcept {
  return a.cls == class_id::text && a.count == a.columns;
}

class face_arguments {
 public:
  virtual ~face_arguments() = default;
  virtual int size() const noexcept = 0;
  // Input i < size().
  virtual argument_facts facts(int i) const = 0;
  // The first value of input i, a double array with at least one element.
  virtual double number(int i) const = 0;
  // The value of input i, a logical array of one element; `unreadable` is
  // set when the host cannot hand it out.
  virtual bool logical(int i, bool& unreadable) const = 0;
  // Input i, a char array of fewer than `size` elements, as 8-bit text,
  // zero-terminated; false when it cannot be read so.
  virtual bool name(int i, char* text, std::size_t size) const = 0;
};

// With the code units of char inputs, of the face's unit type.
template <class Unit>
class text_arguments : public face_arguments {
 public:
  // The code units of input i, a char array; null data when the host
  // cannot hand them out (an empty array needs none).
  virtual basic_text_span<Unit> text(int i) const = 0;
};

}  // namespace marlin::ext
