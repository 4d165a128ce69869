#include "common/random.h"

namespace {
std::uint32_t state = 1;
}

namespace marlin_random {

int next() {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 32767u);
}

void reset(std::uint32_t s) { state = s; }

}  // namespace marlin_random
