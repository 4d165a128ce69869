#ifndef MARLIN_COMMON_RANDOM_H
#define MARLIN_COMMON_RANDOM_H

#include <cstdint>

namespace marlin {

// The program-wide pseudo-random sequence. One state for the whole run,
// starting at 1 and never reseeded, so that every run is repeatable:
// state = state * 214013 + 2531011 (mod 2^32); the draw is bits 16..30.
namespace marlin_random {

// Next value, 0 to 32767, from this thread's own sequence when it has one
// (own_sequence), else from the program-wide one.
int next();

// The program-wide state, and setting it: trainings that drew from
// sequences of their own hand on where the last of them left off.
std::uint32_t state();
void set_state(std::uint32_t s);

// The state `draws` draws after `s`, in O(log draws) steps.
std::uint32_t advanced(std::uint32_t s, std::uint64_t draws);

// While it lives, the calling thread draws from a sequence of its own
// that starts at `start`, as if the program-wide sequence stood there.
class own_sequence {
 public:
  explicit own_sequence(std::uint32_t start);
  own_sequence(const own_sequence&) = delete;
  own_sequence& operator=(const own_sequence&) = delete;
  ~own_sequence();

  std::uint32_t state() const { return current; }
  std::uint64_t draws() const { return drawn; }

 private:
  friend int next();
  std::uint32_t current;
  std::uint64_t drawn = 0;
  own_sequence* before;
};

// Tests only: put the sequence back to its start.
void reset(std::uint32_t state = 1);

}  // namespace marlin_random

}  // namespace marlin

#endif
