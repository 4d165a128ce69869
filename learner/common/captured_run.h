#ifndef MARLIN_COMMON_CAPTURED_RUN_H
#define MARLIN_COMMON_CAPTURED_RUN_H

#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>

#include "common/console.h"
#include "common/random.h"
#include "common/result_file.h"

namespace marlin {

// One training that runs beside others and is settled later, in order: its
// console lines, its result files held back, the error it ended with and
// how often it drew from a random sequence of its own.
struct captured_run {
  bool ran = false;
  // Kept by clear(): the guess of how often the next run will draw.
  std::uint64_t draws = 0;
  std::ostringstream lines;
  std::unique_ptr<held_results> files;
  std::exception_ptr failure;

  // Afresh: an empty buffer in the console's format, no files, not run.
  void clear();

  // Runs train() into this run's lines and files, on the random sequence
  // that starts at `start`; returns that sequence's state after it.
  template <class F>
  std::uint32_t capture(std::uint32_t start, F&& train) {
    console_redirect to_buffer(&lines);
    holding_results hold(files.get());
    marlin_random::own_sequence sequence(start);
    try {
      train();
    } catch (...) {
      failure = std::current_exception();
    }
    draws = sequence.draws();
    ran = true;
    return sequence.state();
  }
};

}  // namespace marlin

#endif
