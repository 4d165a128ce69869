/*
 * Passes another streambuf's characters on in chunks, scanning each chunk before the reader sees
 * it and throwing once a run of non-blank characters grows longer than max_word.
 */
#include "common/bounded_input.h"

#include <algorithm>
#include <cstring>

#include "common/exceptions.h"

namespace marlin {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bounded_input::bounded_input(std::streambuf* source, std::size_t max_word)
    : source_(source), max_word_(max_word), buffer_(putback + chunk) {
  char* start = buffer_.data() + putback;
  setg(start, start, start);
}

bounded_input::int_type bounded_input::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Keep the last characters read in front, so that unget works across
  // chunk boundaries.
  const std::size_t kept =
      std::min<std::size_t>(putback, static_cast<std::size_t>(gptr() - eback()));
  // The ranges can overlap: after a 3-character chunk, the source starts just 3 bytes past the
  // destination.
  std::memmove(buffer_.data() + putback - kept, gptr() - kept, kept);
  char* start = buffer_.data() + putback;
  const std::streamsize got = source_ ? source_->sgetn(start, chunk) : 0;
  if (got <= 0) {
    setg(start - kept, start, start);
    return traits_type::eof();
  }
  for (std::streamsize i = 0; i < got; ++i) {
    // word_ carries over between refills, so a word split across chunks is counted whole; exactly
    // max_word_ characters pass, one more throws.
    if (is_blank(start[i]))
      word_ = 0;
    else if (++word_ > max_word_) {
      refused_ = true;
      throw read_exception(too_long_word);
    }
  }
  setg(start - kept, start, start + got);
  return traits_type::to_int_type(*gptr());
}

}  // namespace marlin
