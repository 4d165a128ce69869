#ifndef MARLIN_TESTS_FUZZ_FUZZ_SUPPORT_H
#define MARLIN_TESTS_FUZZ_FUZZ_SUPPORT_H

// What the learner's fuzz targets share: console output thrown away, and a
// private working directory for the files a run writes.

#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include <unistd.h>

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

// Moves the process into a fresh temporary directory once, so result files
// ("accuracy.dat", NAME.svm, ...) never land in the source tree.
inline void enter_scratch_directory() {
  static bool done = false;
  if (done) return;
  done = true;
  char dir[] = "/tmp/marlin-fuzz-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
}

}  // namespace marlin::fuzz

#endif
