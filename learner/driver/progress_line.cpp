/*
 * Keeps one status line on standard error by returning to its start and redrawing it after each
 * finished unit. Whether it is shown is settled once, in the constructor; a hidden line neither
 * counts nor draws.
 */
#include "driver/progress_line.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/clock.h"

namespace marlin {

namespace {

// MARLIN_PROGRESS=1 shows the line on any standard error: the tests see
// it through a pipe.
bool wanted() {
  const char* forced = std::getenv("MARLIN_PROGRESS");
  if (forced != nullptr && std::string(forced) == "1") return true;
  return isatty(STDERR_FILENO) == 1;
}

std::string clock_text(long seconds) {
  std::ostringstream out;
  // 75 seconds give "1:15" and 3725 give "1:02:05"; minutes are padded only after an hour.
  const long hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  if (hours > 0) out << hours << ':' << (minutes < 10 ? "0" : "");
  out << minutes << ':' << (rest < 10 ? "0" : "") << rest;
  return out.str();
}

}  // namespace

progress_line::progress_line(int units)
    : units_(units), shown_(wanted()), start_(get_time()) {}

progress_line::~progress_line() {
  if (shown_ && done_ > 0) std::fputs("\r\033[K", stderr);
}

std::string progress_line::text(int done, int units, double elapsed) {
  std::ostringstream out;
  out << "study: " << done << '/' << units << " units, "
      << clock_text(static_cast<long>(elapsed)) << " elapsed";
  // Assumes the remaining units take the average time so far: 3 of 10 in 12 seconds leave 12 / 3 *
  // 7 = 28.
  if (done > 0 && done < units)
    out << ", " << clock_text(static_cast<long>(elapsed / done * (units - done) + 0.5)) << " left";
  return out.str();
}

void progress_line::unit_done() {
  if (!shown_) return;
  // Held through the output, so that counts appear in order and lines do not mix.
  const std::lock_guard<std::mutex> hold(lock_);
  ++done_;
  const double elapsed = static_cast<double>(get_time() - start_) / 100;
  const std::string line = "\r" + text(done_, units_, elapsed) + "\033[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace marlin
