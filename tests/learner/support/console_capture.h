/*
 * Redirects std::cout into a string buffer for an object's lifetime; the line queries split the
 * text gathered so far afresh on each call. Overlapping captures must end in reverse order, since
 * each puts back the buffer and precision it found.
 */
#ifndef MARLIN_TESTS_LEARNER_SUPPORT_CONSOLE_CAPTURE_H
#define MARLIN_TESTS_LEARNER_SUPPORT_CONSOLE_CAPTURE_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace marlin {

namespace marlin_testing {

// Collects everything written to std::cout while it lives, in the number
// format the program sets for its console (8 significant digits).
class console_capture {
 public:
  console_capture()
      : saved_(std::cout.rdbuf(buffer_.rdbuf())), saved_precision_(std::cout.precision(8)) {}
  ~console_capture() {
    // Must happen before buffer_ is destroyed, or std::cout would keep a dangling pointer.
    std::cout.rdbuf(saved_);
    std::cout.precision(saved_precision_);
  }
  console_capture(const console_capture&) = delete;
  console_capture& operator=(const console_capture&) = delete;

  std::string text() const { return buffer_.str(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(buffer_.str());
    // "a\n\nb\n" gives "a", "" and "b": inner empty lines count, the final newline adds none.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  bool has_line(const std::string& wanted) const {
    for (const std::string& line : lines())
      if (line == wanted) return true;
    return false;
  }
  int count_lines(const std::string& wanted) const {
    int n = 0;
    for (const std::string& line : lines()) n += line == wanted ? 1 : 0;
    return n;
  }
  int count_prefix(const std::string& prefix) const {
    int n = 0;
    // Searching back from position 0 can match only at the line's start.
    for (const std::string& line : lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  // Declared first so that it exists when saved_'s initializer redirects std::cout into it.
  std::ostringstream buffer_;
  std::streambuf* saved_;
  std::streamsize saved_precision_;
};

}  // namespace marlin_testing

}  // namespace marlin

#endif
