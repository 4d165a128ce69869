// Units run side by side must leave what they leave run one after the
// other: lines in unit order, the values handed on, the result files and
// the random sequence. Each unit below draws until a draw falls below a
// threshold and adds what it drew to the value it was handed, so a unit
// settled from a wrong guess of its start would show.

#include "common/ordered_scheduler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/random.h"
#include "common/result_file.h"
#include "common/thread_pool.h"
#include "learner/support/console_capture.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

const std::string unit_file = "marlin_speculation_" + std::to_string(getpid()) + ".dat";

// Unit u: draws until a draw is below 8192 (at most 5 times), adds the
// draws to carried[0] when `hands_on`, prints them and writes them to the
// one file.
void unit_work(int u, std::vector<double>& carried, bool hands_on = true) {
  std::string drawn;
  for (int k = 0; k < 5; ++k) {
    const int r = marlin_random::next();
    drawn += " " + std::to_string(r);
    if (hands_on) carried[0] += r;
    if (r < 8192) break;
  }
  console() << "unit " << u << " from " << carried[0] << " drew" << drawn << std::endl;
  result_file file(unit_file);
  file.stream() << u << drawn << "\n";
  file.commit();
}

std::string file_text() {
  std::ifstream in(unit_file);
  std::string line;
  std::getline(in, line);
  return line;
}

struct outcome {
  std::string output;
  std::vector<int> settled;
  std::vector<double> handed;  // carried[0] as each settled unit left it
  std::uint32_t random_after = 0;
  std::string file;
  int runs = 0;
};

outcome in_sequence(int units, std::uint32_t seed, bool hands_on = true) {
  std::remove(unit_file.c_str());
  marlin_random::reset(seed);
  outcome o;
  std::vector<double> carried{0.25};
  {
    console_capture console;
    for (int u = 0; u < units; ++u) {
      unit_work(u, carried, hands_on);
      o.settled.push_back(u);
      o.handed.push_back(carried[0]);
    }
    o.output = console.text();
  }
  o.random_after = marlin_random::state();
  o.file = file_text();
  std::remove(unit_file.c_str());
  marlin_random::reset();
  return o;
}

outcome side_by_side(ordered_scheduler& order, thread_pool& pool, int slots, int units,
                     std::uint32_t seed, bool hands_on = true) {
  std::remove(unit_file.c_str());
  marlin_random::reset(seed);
  outcome o;
  std::atomic<int> runs{0};
  std::vector<std::atomic<int>> busy(static_cast<std::size_t>(slots));
  const auto body = [&](int u, int slot, std::vector<double>& carried) {
    ++runs;
    // One unit at a time on a slot: the slot's worker is its own.
    EXPECT_EQ(busy[static_cast<std::size_t>(slot)].fetch_add(1), 0);
    unit_work(u, carried, hands_on);
    busy[static_cast<std::size_t>(slot)].fetch_sub(1);
  };
  const auto settle = [&](int u, const unit_state& end, int unwritten) {
    EXPECT_EQ(unwritten, 0);
    o.settled.push_back(u);
    o.handed.push_back(end.carried[0]);
  };
  unit_state end;
  {
    console_capture console;
    end = order.run(pool, slots, units, unit_state{{0.25}, marlin_random::state()}, body, settle);
    o.output = console.text();
  }
  o.random_after = marlin_random::state();
  EXPECT_EQ(end.random, o.random_after);
  EXPECT_EQ(end.carried[0], o.handed.empty() ? 0.25 : o.handed.back());
  o.file = file_text();
  o.runs = runs;
  std::remove(unit_file.c_str());
  marlin_random::reset();
  return o;
}

TEST(OrderedScheduler, LeavesWhatTheUnitsLeaveInSequence) {
  struct row {
    int threads, slots, units;
    std::uint32_t seed;
  };
  const std::vector<row> rows = {
      {2, 2, 5, 1}, {4, 3, 9, 12345}, {4, 4, 4, 99}, {7, 7, 23, 7}, {3, 2, 1, 5},
  };
  for (const row& r : rows) {
    const std::string what = std::to_string(r.threads) + " threads, " +
                             std::to_string(r.units) + " units, seed " + std::to_string(r.seed);
    const outcome one = in_sequence(r.units, r.seed);
    thread_pool pool(r.threads);
    ordered_scheduler order;
    const outcome many = side_by_side(order, pool, r.slots, r.units, r.seed);
    EXPECT_EQ(many.output, one.output) << what;
    EXPECT_EQ(many.settled, one.settled) << what;
    EXPECT_EQ(many.handed, one.handed) << what;
    EXPECT_EQ(many.random_after, one.random_after) << what;
    EXPECT_EQ(many.file, one.file) << what;
    EXPECT_GE(many.runs, r.units) << what;
  }
}

// The first call guesses every unit draws nothing and runs most units
// again; a second call from the same start guesses from the draws of the
// first and, where the units hand on nothing else, runs each unit once.
TEST(OrderedScheduler, GuessesFromTheDrawsOfTheLastCall) {
  thread_pool pool(4);
  ordered_scheduler order;
  const outcome first = side_by_side(order, pool, 4, 8, 3, false);
  const outcome second = side_by_side(order, pool, 4, 8, 3, false);
  EXPECT_GT(first.runs, 8);
  EXPECT_EQ(second.runs, 8);
  EXPECT_EQ(second.output, first.output);
  EXPECT_EQ(second.output, in_sequence(8, 3, false).output);
}

// A unit that fails is settled like any other: the units before it print
// and hand on, its own lines print, and its error ends the call with the
// random sequence where the unit left it. No unit after it is settled.
TEST(OrderedScheduler, AFailingUnitEndsTheRunOnceSettled) {
  thread_pool pool(4);
  ordered_scheduler order;
  std::vector<int> settled;
  const auto body = [](int u, int, std::vector<double>& carried) {
    unit_work(u, carried);
    if (u == 2) throw std::runtime_error("unit 2 failed");
  };
  const auto settle = [&](int u, const unit_state&, int) { settled.push_back(u); };
  const outcome sequence = in_sequence(3, 1);
  marlin_random::reset(1);
  std::string output;
  {
    console_capture console;
    EXPECT_THROW(order.run(pool, 4, 6, unit_state{{0.25}, 1}, body, settle), std::runtime_error);
    output = console.text();
  }
  EXPECT_EQ(settled, (std::vector<int>{0, 1}));
  EXPECT_EQ(output, sequence.output);
  EXPECT_EQ(marlin_random::state(), sequence.random_after);
  std::remove(unit_file.c_str());
  marlin_random::reset();
}

TEST(UnitState, EqualToTheBit) {
  const unit_state a{{0.0, 1.5}, 7};
  EXPECT_TRUE(a == (unit_state{{0.0, 1.5}, 7}));
  EXPECT_FALSE(a == (unit_state{{-0.0, 1.5}, 7}));
  EXPECT_FALSE(a == (unit_state{{0.0, 1.5}, 8}));
  EXPECT_FALSE(a == (unit_state{{0.0}, 7}));
}

}  // namespace

}  // namespace marlin
