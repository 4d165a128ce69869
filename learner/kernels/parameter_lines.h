#ifndef MARLIN_KERNELS_PARAMETER_LINES_H
#define MARLIN_KERNELS_PARAMETER_LINES_H

#include <iosfwd>
#include <string>

namespace marlin {

// The line protocol shared by every kernel type's input.

// Which characters a parameter block consumes like an empty line.
enum class blank_rule {
  line_ends,  // only '\n'
  all_white,  // '\n', space, tab, carriage return and form feed
};

// Moves to the next keyword of a parameter block, skipping comment lines
// and blank characters by `rule`. Returns false at a '@' (left in the
// stream) or at end of input; otherwise reads the keyword into `keyword`.
bool next_parameter(std::istream& in, blank_rule rule, std::string& keyword);

// Skips the rest of the current line, its line end included.
void skip_rest_of_line(std::istream& in);

// One white-space separated value of `keyword`. A value that is no number
// leaves the stream failed; that ends reading with a read_exception.
int read_int_value(std::istream& in, const std::string& keyword);
double read_double_value(std::istream& in, const std::string& keyword);

// The "a" and "b" lines of the kernels of the form f(a * x.y + b); the
// values already in a and b are the defaults.
void read_coefficient_lines(std::istream& in, double& a, double& b);
void write_coefficient_lines(std::ostream& out, const char* type_word, double a, double b);

// Prints "Ignoring unknown parameter: " and the word, then skips the line.
void ignore_unknown_parameter(std::istream& in, const std::string& keyword);

// Throws read_exception with a message that outlives the throw.
[[noreturn]] void fail_reading(const std::string& message);

}  // namespace marlin

#endif
