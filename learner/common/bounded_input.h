#ifndef MARLIN_COMMON_BOUNDED_INPUT_H
#define MARLIN_COMMON_BOUNDED_INPUT_H

#include <cstddef>
#include <streambuf>
#include <vector>

namespace marlin {

// A read-only, buffered view of another stream buffer that refuses words
// longer than a bound. Every reader of the learner keeps the current word
// (or field) in memory, so an input without blanks (a device of zeros, a
// corrupted file) would otherwise be buffered until memory runs out. Lines
// are not bounded: they are read field by field.
//
// When the data hold a word of more than `max_word` characters, underflow
// throws read_exception(too_long_word) as soon as the chunk holding it is
// fetched, and refused() turns true. The example reader reads the buffer
// directly and so sees the exception at once; an istream reading through
// the view turns it into badbit, so its caller asks refused() to tell why.
class bounded_input final : public std::streambuf {
 public:
  static constexpr std::size_t default_max_word = std::size_t{16} << 20;  // 16 MiB
  static constexpr const char* too_long_word =
      "Word longer than 16777216 characters - could not read input";

  explicit bounded_input(std::streambuf* source, std::size_t max_word = default_max_word);

  bool refused() const { return refused_; }

 protected:
  int_type underflow() override;

 private:
  static constexpr std::size_t putback = 16;  // characters kept for unget
  static constexpr std::size_t chunk = 1 << 16;

  std::streambuf* source_;
  std::size_t max_word_;
  std::size_t word_ = 0;  // non-blank characters since the last blank
  std::vector<char> buffer_;
  bool refused_ = false;
};

}  // namespace marlin

#endif
