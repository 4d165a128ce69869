#include <gtest/gtest.h>

#include <cstdint>

#include "common/exceptions.h"
#include "common/random.h"

TEST(ProgramRandom, FollowsTheLinearCongruentialSequenceFromStateOne) {
  marlin_random::reset();
  std::uint32_t state = 1;
  for (int k = 0; k < 1000; ++k) {
    state = state * 214013u + 2531011u;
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
