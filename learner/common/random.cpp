#include "common/random.h"

namespace marlin {

namespace {
constexpr std::uint32_t multiplier = 214013u;
constexpr std::uint32_t increment = 2531011u;

std::uint32_t shared_state = 1;
thread_local marlin_random::own_sequence* thread_sequence = nullptr;

inline std::uint32_t step(std::uint32_t s) { return s * multiplier + increment; }
inline int draw_of(std::uint32_t s) { return static_cast<int>((s >> 16) & 32767u); }
}  // namespace

namespace marlin_random {

int next() {
  if (own_sequence* own = thread_sequence) {
    own->current = step(own->current);
    ++own->drawn;
    return draw_of(own->current);
  }
  shared_state = step(shared_state);
  return draw_of(shared_state);
}

std::uint32_t state() { return shared_state; }

void set_state(std::uint32_t s) { shared_state = s; }

std::uint32_t advanced(std::uint32_t s, std::uint64_t draws) {
  // Squares the map x -> a x + c: applying (a, c) then (a', c') is
  // (a' a, a' c + c'), all mod 2^32.
  std::uint32_t a = multiplier, c = increment;
  // Each round handles one bit of `draws`: 5 is binary 101, so s takes the one-step map and then
  // the four-step map.
  for (; draws > 0; draws >>= 1) {
    if (draws & 1u) s = s * a + c;
    // c must change before a, because it needs the old multiplier.
    c = a * c + c;
    a = a * a;
  }
  return s;
}

own_sequence::own_sequence(std::uint32_t start) : current(start), before(thread_sequence) {
  thread_sequence = this;
}

own_sequence::~own_sequence() { thread_sequence = before; }

void reset(std::uint32_t s) { shared_state = s; }

}  // namespace marlin_random

}  // namespace marlin
