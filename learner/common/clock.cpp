/*
 * Scales the steady clock to hundredths by whole-number division: 1239 ms gives 123.
 */
#include "common/clock.h"

#include <chrono>

namespace marlin {

long get_time() {
  using namespace std::chrono;
  return static_cast<long>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10);
}

}  // namespace marlin
