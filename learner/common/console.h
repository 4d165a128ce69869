#ifndef MARLIN_COMMON_CONSOLE_H
#define MARLIN_COMMON_CONSOLE_H

#include <ostream>

namespace marlin {

// The stream every line of the learner goes to: standard output, unless
// the calling thread has been given a stream of its own. Trainings that
// run side by side print into buffers of their own this way, so that their
// lines can be printed afterwards in the order one thread would print them.
std::ostream& console();

// Sends this thread's lines to `stream` (nullptr: back to standard
// output), for as long as the returned guard lives.
class console_redirect {
 public:
  explicit console_redirect(std::ostream* stream);
  console_redirect(const console_redirect&) = delete;
  console_redirect& operator=(const console_redirect&) = delete;
  ~console_redirect();

 private:
  std::ostream* before;
};

}  // namespace marlin

#endif
