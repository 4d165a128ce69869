#ifndef MARLIN_EXAMPLES_READ_VALUE_H
#define MARLIN_EXAMPLES_READ_VALUE_H

#include <iosfwd>
#include <string>

namespace marlin {

// Reads the next field of an example; an empty field (the delimiter comes
// first) reads as "0". Returns an empty string at end of input.
std::string read_value(std::istream& in, char delimiter);

}  // namespace marlin

#endif
