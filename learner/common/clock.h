#ifndef MARLIN_COMMON_CLOCK_H
#define MARLIN_COMMON_CLOCK_H

namespace marlin {

// Monotonic time in hundredths of a second since an arbitrary start.
long get_time();

}  // namespace marlin

#endif
