#ifndef MARLIN_TESTS_FUZZ_FUZZ_SUPPORT_H
#define MARLIN_TESTS_FUZZ_FUZZ_SUPPORT_H

// What the learner's fuzz targets share: console output thrown away.

#include <iostream>
#include <streambuf>

namespace marlin::fuzz {

// Swallows everything written to it.
class null_buffer final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Sends std::cout to nowhere while alive.
class quiet_console {
 public:
  quiet_console() : old_(std::cout.rdbuf(&sink_)) {}
  ~quiet_console() { std::cout.rdbuf(old_); }
  quiet_console(const quiet_console&) = delete;
  quiet_console& operator=(const quiet_console&) = delete;

 private:
  null_buffer sink_;
  std::streambuf* old_;
};

}  // namespace marlin::fuzz

#endif
