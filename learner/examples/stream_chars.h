#ifndef MARLIN_EXAMPLES_STREAM_CHARS_H
#define MARLIN_EXAMPLES_STREAM_CHARS_H

#include <istream>
#include <streambuf>
#include <string>

#include "examples/read_value.h"

namespace marlin {

// Character access straight on a stream's buffer: the example reader looks
// at every character of files of many megabytes, and the istream calls
// (sentry, state checks) per character would dominate its time.
class stream_chars {
 public:
  static constexpr int end = std::char_traits<char>::eof();

  explicit stream_chars(std::istream& in) : buf_(in.rdbuf()) {}

  int peek() { return buf_ ? buf_->sgetc() : end; }
  void skip() {
    if (buf_) buf_->sbumpc();
  }

 private:
  std::streambuf* buf_;
};

inline bool is_field_space(int c) {
  return c == '\n' || c == ' ' || c == '\t' || c == '\r' || c == '\f';
}

// The next field of an example into `field` (reused, so no allocation per
// field): see read_value. Leaves `field` empty at the end of input.
void read_field(stream_chars& in, char delimiter, std::string& field);

}  // namespace marlin

#endif
