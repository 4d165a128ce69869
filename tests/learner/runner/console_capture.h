/*
 * Swaps the stream buffer of std::cout for one in memory, so that printed output can be read back
 * as text or lines. The free functions then count matches in those lines. Nested captures must end
 * in reverse order, since each restores the buffer it found.
 */
#ifndef MARLIN_TESTS_RUNNER_CONSOLE_CAPTURE_H
#define MARLIN_TESTS_RUNNER_CONSOLE_CAPTURE_H

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

// Collects everything written to std::cout while it lives, with the
// console's number format.
class console_capture {
 public:
  console_capture()
      : old_(std::cout.rdbuf(buffer_.rdbuf())), old_precision_(std::cout.precision(8)) {}
  ~console_capture() {
    std::cout.rdbuf(old_);
    std::cout.precision(old_precision_);
  }
  console_capture(const console_capture&) = delete;
  console_capture& operator=(const console_capture&) = delete;

  std::string text() const { return buffer_.str(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(buffer_.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  // Declared before old_ because members are initialised in declaration order and old_'s
  // initialiser already uses this buffer.
  std::ostringstream buffer_;
  std::streambuf* old_;
  std::streamsize old_precision_;
};

inline int count_lines(const std::vector<std::string>& lines, const std::string& wanted) {
  int n = 0;
  for (const std::string& line : lines) n += line == wanted ? 1 : 0;
  return n;
}

inline int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  // Tests position 0 only, so an empty prefix matches every line.
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

#endif
