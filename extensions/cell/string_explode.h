#pragma once
// explode_text: one line of text split at a delimiter into pieces.

#include <cstddef>
#include <cstdint>

#include "cell/cell_items.h"
#include "common/work_allocator.h"

namespace marlin::ext {

template <class Unit>
struct explode_options {
  basic_text_span<Unit> delimiter;  // at least one code unit
  bool skip_empty = false;
  // With a delimiter of several code units: split at any one of them
  // (any_of) or only where the whole sequence occurs.
  bool any_of = false;
  // Apostrophes and double quotation marks open and close quoted sections
  // that never split; a backslash escapes the quote after it.
  bool quotes = false;
};

// The pieces found, as inclusive ranges of positions in the text. A piece
// whose end lies before its start is empty. The two position arrays come
// from the allocator given and are released with this object.
class text_pieces {
 public:
  explicit text_pieces(work_allocator& memory) noexcept : memory_(memory) {}
  ~text_pieces() { release(); }
  text_pieces(const text_pieces&) = delete;
  text_pieces& operator=(const text_pieces&) = delete;

  std::size_t size() const noexcept { return count_; }
  std::int64_t start(std::size_t i) const noexcept { return starts_[i]; }
  std::int64_t end(std::size_t i) const noexcept { return ends_[i]; }
  // Code units in piece i, 0 for an empty piece.
  std::size_t length(std::size_t i) const noexcept {
    return ends_[i] < starts_[i] ? 0 : static_cast<std::size_t>(ends_[i] - starts_[i] + 1);
  }
  void release() noexcept;

 private:
  template <class Unit>
  friend const char* explode_text(const basic_text_span<Unit>&, const explode_options<Unit>&,
                                  text_pieces&);
  bool reserve(std::size_t n) noexcept;
  void add(std::int64_t start, std::int64_t end) noexcept {
    starts_[count_] = start;
    ends_[count_] = end;
    ++count_;
  }

  work_allocator& memory_;
  std::int64_t* starts_ = nullptr;
  std::int64_t* ends_ = nullptr;
  std::size_t count_ = 0;
};

// Splits text into `pieces` (previous contents are dropped). Returns null,
// or "Error allocating temporary array." when the position arrays (one
// entry per code unit of text) cannot be obtained.
//
// At each position not inside a quoted section the delimiter is tested: one
// code unit; any code unit of the set; or the whole sequence starting there.
// A match ends the current piece; the next starts after the matched code
// unit (one unit or set) or after the sequence, while testing resumes at the
// next position, so sequence matches may overlap. The piece after the last
// match is kept unless the text ends with the delimiter's (last) code unit
// or any code unit of a set, quotes regardless. With quotes, a piece of at
// least three units that starts and ends with the same quote loses both;
// with skip_empty, empty pieces are dropped.
// Defined for Unit = code_unit and char.
template <class Unit>
const char* explode_text(const basic_text_span<Unit>& text, const explode_options<Unit>& options,
                         text_pieces& pieces);

}  // namespace marlin::ext
