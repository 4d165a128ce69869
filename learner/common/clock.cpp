/*
 * Divides steady-clock milliseconds by 10, dropping the remainder: 1239 gives 123.
 */
#include "common/clock.h"

#include <chrono>

long get_time() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10);
}
