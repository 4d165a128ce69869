#ifndef MARLIN_COMMON_RANDOM_H
#define MARLIN_COMMON_RANDOM_H

#include <cstdint>

// The program-wide pseudo-random sequence. One state for the whole run,
// starting at 1 and never reseeded, so that every run is repeatable:
// state = state * 214013 + 2531011 (mod 2^32); the draw is bits 16..30.
namespace marlin_random {

// Next value, 0 to 32767.
int next();

// Tests only: put the sequence back to its start.
void reset(std::uint32_t state = 1);

}  // namespace marlin_random

#endif
