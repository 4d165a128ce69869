/*
 * Stream helpers for the parameter lines of kernels. A caller loops on next_parameter, reads the
 * value of a keyword it knows and then skips the rest of the line; for other keywords
 * ignore_unknown_parameter does that skip itself. A '@' ends the loop and stays in the stream for
 * the reader of the next section.
 */
#include "kernels/parameter_lines.h"

#include <iostream>
#include <limits>
#include <string>

#include "common/console.h"
#include "common/exceptions.h"
#include "examples/read_value.h"

namespace marlin {

namespace {

bool is_blank(int c, blank_rule rule) {
  if (c == '\n') return true;
  // Under this rule a leading space counts as the start of content, and next_parameter then drops
  // the white space before the keyword.
  if (rule == blank_rule::line_ends) return false;
  return c == ' ' || c == '\t' || c == '\r' || c == '\f';
}

template <class T>
T read_value(std::istream& in, const std::string& keyword) {
  T value{};
  // An integer out of range fails the extraction too, so it is refused and not clamped.
  if (!(in >> value)) {
    fail_reading("ERROR: Value of parameter '" + keyword + "' is not a number.");
  }
  return value;
}

}  // namespace

void fail_reading(const std::string& message) {
  throw read_exception(keep_message("", message.c_str()));
}

void skip_rest_of_line(std::istream& in) {
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

bool next_parameter(std::istream& in, blank_rule rule, std::string& keyword) {
  for (;;) {
    const int c = in.peek();
    if (c == std::char_traits<char>::eof() || c == '@') return false;
    if (c == '#') {
      skip_rest_of_line(in);
    } else if (is_blank(c, rule)) {
      in.get();
    } else {
      in >> std::ws;
      // A blank line of spaces must not swallow the heading of the next
      // section as an unknown keyword.
      const int first = in.peek();
      if (first == std::char_traits<char>::eof() || first == '@') return false;
      in >> keyword;
      // A word starting with '#' opens a comment, also after blanks.
      if (keyword[0] == '#') {
        skip_rest_of_line(in);
        continue;
      }
      return true;
    }
  }
}

int read_int_value(std::istream& in, const std::string& keyword) {
  return read_value<int>(in, keyword);
}

double read_double_value(std::istream& in, const std::string& keyword) {
  return read_value<double>(in, keyword);
}

void ignore_unknown_parameter(std::istream& in, const std::string& keyword) {
  console() << "Ignoring unknown parameter: " << keyword << std::endl;
  skip_rest_of_line(in);
}

void read_coefficient_lines(std::istream& in, double& a, double& b) {
  std::string word;
  // A block may give either line, both or none, in any order; a repeated line overrides the
  // earlier one.
  while (next_parameter(in, blank_rule::line_ends, word)) {
    if (word == "a") {
      a = read_double_value(in, word);
    } else if (word == "b") {
      b = read_double_value(in, word);
    } else {
      ignore_unknown_parameter(in, word);
      continue;
    }
    skip_rest_of_line(in);
  }
}

void write_coefficient_lines(std::ostream& out, const char* type_word, double a, double b) {
  out << "type " << type_word << std::endl;
  out << "a " << a << std::endl;
  out << "b " << b << std::endl;
}

}  // namespace marlin
