#include "examples/example_set.h"
#include "examples/read_value.h"
#include "examples/stream_chars.h"

namespace marlin {

// Fields are read whole, whatever their length.
void read_field(stream_chars& in, char delimiter, std::string& field) {
  field.clear();
  const int delim = std::char_traits<char>::to_int_type(delimiter);
  int c = in.peek();
  while (c != stream_chars::end && is_field_space(c)) {
    in.skip();
    c = in.peek();
  }
  if (c == stream_chars::end) return;
  if (c == delim) {
    in.skip();
    field.push_back('0');
    return;
  }
  // Characters go to the field a chunk at a time: a push per character
  // was a fifth of reading a set.
  char chunk[64];
  int k = 0;
  while (c != stream_chars::end && !is_field_space(c) && c != delim) {
    chunk[k++] = static_cast<char>(c);
    if (k == sizeof chunk) {
      field.append(chunk, k);
      k = 0;
    }
    in.skip();
    c = in.peek();
  }
  field.append(chunk, k);
  if (c != stream_chars::end && c != '\n') in.skip();
}

std::string read_value(std::istream& in, char delimiter) {
  stream_chars chars(in);
  std::string field;
  read_field(chars, delimiter, field);
  if (chars.peek() == stream_chars::end) in.setstate(std::ios::eofbit);
  return field;
}

}  // namespace marlin
