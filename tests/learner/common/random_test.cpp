/*
 * Checks the random generator against its recurrence, recomputed here in unsigned 32-bit
 * arithmetic, and the message texts of the exceptions. Draws share one program-wide state, so a
 * test that relies on it first sets it with reset or set_state; otherwise its numbers would depend
 * on the tests run before. While an own_sequence object lives, its thread draws from that instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "common/exceptions.h"
#include "common/random.h"

namespace marlin {

TEST(ProgramRandom, FollowsTheLinearCongruentialSequenceFromStateOne) {
  marlin_random::reset();
  std::uint32_t state = 1;
  for (int k = 0; k < 1000; ++k) {
    state = state * 214013u + 2531011u;
    // A draw is bits 16 to 30 of the new state, so it lies between 0 and 32767.
    ASSERT_EQ(marlin_random::next(), static_cast<int>((state >> 16) & 32767u)) << "draw " << k;
  }
}

TEST(ProgramRandom, FirstDrawsAreKnownValues) {
  marlin_random::reset();
  // (1*214013+2531011) = 2745024 -> >>16 = 41; next state 2745024*214013+2531011 mod 2^32.
  EXPECT_EQ(marlin_random::next(), 41);
  EXPECT_EQ(marlin_random::next(), 18467);
  EXPECT_EQ(marlin_random::next(), 6334);
}

TEST(ProgramRandom, AJumpAheadLandsWhereThatManyDrawsLand) {
  for (const std::uint32_t start : {1u, 0u, 0xdeadbeefu}) {
    std::uint32_t stepped = start;
    // Begins at k = 0, where a jump over no draws must give back the start; stepped moves on after
    // the check.
    for (std::uint64_t k = 0; k <= 1100; ++k) {
      ASSERT_EQ(marlin_random::advanced(start, k), stepped) << start << " + " << k;
      stepped = stepped * 214013u + 2531011u;
    }
  }
  // The full period 2^32 comes back to the start.
  EXPECT_EQ(marlin_random::advanced(12345u, std::uint64_t{1} << 32), 12345u);
}

TEST(ProgramRandom, AThreadsOwnSequenceLeavesTheProgramWideOneAlone) {
  marlin_random::reset(1);
  marlin_random::next();
  const std::uint32_t shared = marlin_random::state();
  std::vector<int> own;
  std::uint32_t end = 0;
  {
    marlin_random::own_sequence sequence(shared);
    for (int k = 0; k < 5; ++k) own.push_back(marlin_random::next());
    EXPECT_EQ(sequence.draws(), 5u);
    end = sequence.state();
  }
  EXPECT_EQ(marlin_random::state(), shared);
  EXPECT_EQ(end, marlin_random::advanced(shared, 5));
  // The same draws as the program-wide sequence gives from there.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(marlin_random::next(), own[k]) << "draw " << k;
  // Another thread draws from the program-wide sequence, untouched by this
  // thread's own one.
  marlin_random::set_state(7);
  int on_other = -1;
  {
    marlin_random::own_sequence sequence(99);
    // Joined inside the block, so this thread's own sequence is still in force while the other one
    // draws.
    std::thread([&] { on_other = marlin_random::next(); }).join();
  }
  // The other thread's draw moved the program-wide state on; back at 7, this thread can repeat
  // that draw.
  marlin_random::set_state(7);
  EXPECT_EQ(on_other, marlin_random::next());
}

TEST(Exceptions, CarryTheirMessagesAndDeriveFromGeneral) {
  try {
    throw read_exception("kernel type has to be defined first");
  } catch (const general_exception& e) {
    EXPECT_STREQ(e.message, "kernel type has to be defined first");
  }
  EXPECT_STREQ(no_number_exception().message, "");
  EXPECT_STREQ(input_exception().message, "");
  EXPECT_STREQ(general_exception().message, "");
  EXPECT_STREQ(keep_message("Unknown parameter: ", "foo"), "Unknown parameter: foo");
}

}  // namespace marlin
