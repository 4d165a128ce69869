#ifndef MARLIN_DRIVER_PROGRESS_LINE_H
#define MARLIN_DRIVER_PROGRESS_LINE_H

#include <mutex>
#include <string>

namespace marlin {

// One self-updating line on standard error while a study runs: units done
// of all, the time since the start and an estimate of the time left; only
// when standard error is a terminal (or when forced, for tests).
class progress_line {
 public:
  explicit progress_line(int units);
  // Counts a unit and redraws; safe from several threads.
  void unit_done();
  // Clears the line it left.
  ~progress_line();
  progress_line(const progress_line&) = delete;
  progress_line& operator=(const progress_line&) = delete;

  // The line after `done` of `units` in `elapsed` seconds, without the
  // carriage return: "study: 3/10 units, 0:12 elapsed, 0:28 left".
  static std::string text(int done, int units, double elapsed);

 private:
  int units_;
  int done_ = 0;
  bool shown_;
  long start_;  // get_time() at the start
  std::mutex lock_;
};

}  // namespace marlin

#endif
