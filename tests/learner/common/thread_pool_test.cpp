/*
 * Runs jobs of numbered tasks on pools of several sizes and checks what callers build on: each
 * task runs once, results do not depend on the thread count, and a pool of one thread works in
 * order on the caller. Tasks share data through atomics or through elements of their own, and
 * results are read after run returns. The last test covers the text form of a thread count.
 */
#include "common/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace marlin {

namespace {

TEST(ThreadPool, EveryTaskRunsExactlyOnceForManyJobs) {
  for (const int threads : {1, 2, 4, 7}) {
    thread_pool pool(threads);
    EXPECT_EQ(pool.size(), threads);
    for (const int tasks : {0, 1, 2, 3, 16, 257}) {
      // The same pool for job after job, as a run uses it.
      for (int round = 0; round < 20; ++round) {
        // Fresh counters for each job, atomic because a task wrongly run twice could be counted by
        // two threads at once.
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(tasks));
        pool.run(tasks, [&](int t) { runs[t].fetch_add(1, std::memory_order_relaxed); });
        for (int t = 0; t < tasks; ++t)
          ASSERT_EQ(runs[t].load(), 1) << threads << " threads, task " << t << " of " << tasks;
      }
    }
  }
}

TEST(ThreadPool, SumsByBlocksEqualTheSequentialSum) {
  const int n = 100003;
  std::vector<double> values(n);
  std::uint64_t s = 99;
  for (double& v : values) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    // The shift leaves 53 bits and the divisor is 2^53, so values lie from -0.3 to 0.7; mixed
    // signs and sizes make the rounding depend on the order of addition.
    v = static_cast<double>(s >> 11) / 9007199254740992.0 - 0.3;
  }
  // The sums of fixed blocks, added in block order, whatever thread took
  // which block.
  const int blocks = 37;
  const auto block_sums = [&](thread_pool& pool) {
    std::vector<double> part(blocks, 0.0);
    pool.run(blocks, [&](int b) {
      double sum = 0;
      // Block b ends where block b + 1 begins, so no value is missed or taken twice: block 0
      // covers 0 to 2701, block 1 covers 2702 to 5404.
      for (long long j = static_cast<long long>(n) * b / blocks;
           j < static_cast<long long>(n) * (b + 1) / blocks; ++j)
        sum += values[j];
      // Each task writes its own element, so no lock is needed.
      part[b] = sum;
    });
    double total = 0;
    for (const double p : part) total += p;
    return total;
  };
  // Summed by the same blocks, not in one running total: floating-point addition is not
  // associative, and the comparison below is exact.
  double sequential = 0;
  for (int b = 0; b < blocks; ++b) {
    double sum = 0;
    for (long long j = static_cast<long long>(n) * b / blocks;
         j < static_cast<long long>(n) * (b + 1) / blocks; ++j)
      sum += values[j];
    sequential += sum;
  }
  for (const int threads : {1, 2, 4, 8}) {
    thread_pool pool(threads);
    for (int round = 0; round < 5; ++round) EXPECT_EQ(block_sums(pool), sequential) << threads;
  }
}

TEST(ThreadPool, OneThreadRunsTheTasksInOrderOnTheCaller) {
  thread_pool pool(1);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> order;
  bool on_caller = true;
  pool.run(5, [&](int t) {
    // A plain vector and bool suffice, since one thread runs all the tasks.
    order.push_back(t);
    on_caller = on_caller && std::this_thread::get_id() == caller;
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(on_caller);
  // Counts below one are one thread.
  EXPECT_EQ(thread_pool(0).size(), 1);
  EXPECT_EQ(thread_pool(-3).size(), 1);
}

TEST(ThreadPool, TasksRunOnSeveralThreadsWhenThePoolHasThem) {
  thread_pool pool(4);
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  // Each task waits a little for the others, so that a pool running tasks
  // one at a time would show a single thread inside.
  pool.run(4, [&](int) {
    const int now = inside.fetch_add(1) + 1;
    int seen = most.load();
    // A failed exchange reloads seen, so the loop ends once most is at least now.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    // The wait is bounded at 200 sleeps of 1 ms, so a pool running one task at a time fails the
    // check instead of hanging.
    for (int spin = 0; spin < 200 && inside.load() < 4; ++spin)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    inside.fetch_sub(1);
  });
  EXPECT_GT(most.load(), 1);
}

TEST(ThreadCount, TextsAndTheirCounts) {
  const int cores = usable_cores();
  EXPECT_GE(cores, 1);
  struct row {
    const char* text;
    int count;  // 0: refused, -1: every core
  };
  // "4294967297" is 2^32 + 1, which would pass as 1 if the value wrapped to 32 bits.
  const row rows[] = {{"1", 1},   {"4", 4},     {"1024", 1024}, {"0", -1},    {"00", -1},
                      {"", 0},    {"-1", 0},    {"1025", 0},    {"3.0", 0},   {"+3", 0},
                      {"3 ", 0},  {" 3", 0},    {"0x4", 0},     {"four", 0},  {"4294967297", 0}};
  for (const row& r : rows) {
    const std::optional<int> got = parse_thread_count(r.text);
    if (r.count == 0) {
      EXPECT_FALSE(got) << '"' << r.text << '"';
    } else {
      ASSERT_TRUE(got) << '"' << r.text << '"';
      EXPECT_EQ(*got, r.count < 0 ? cores : r.count) << '"' << r.text << '"';
    }
  }
}

}  // namespace

}  // namespace marlin
