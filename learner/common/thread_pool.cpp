#include "common/thread_pool.h"

#include <sched.h>

#include <charconv>

thread_pool::thread_pool(int count) : threads(count < 1 ? 1 : count) {
  workers.reserve(static_cast<std::size_t>(threads - 1));
  for (int w = 1; w < threads; ++w) workers.emplace_back([this] { work(); });
}

thread_pool::~thread_pool() {
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
  }
  start.notify_all();
  for (std::thread& w : workers) w.join();
}

// Tasks are handed out one at a time under the lock: a task here is a
// block of kernel values or predictions (tens of microseconds at least),
// so the lock is never what the threads wait on.
void thread_pool::take_tasks() {
  std::unique_lock<std::mutex> guard(lock);
  while (next_task < job_tasks) {
    const int t = next_task++;
    void (*call)(void*, int) = job_call;
    void* context = job_context;
    guard.unlock();
    call(context, t);
    guard.lock();
    if (++done_tasks == job_tasks) finished.notify_all();
  }
}

void thread_pool::work() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock);
      start.wait(guard, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
    }
    take_tasks();
  }
}

void thread_pool::run_erased(int tasks, void (*call)(void*, int), void* context) {
  {
    std::lock_guard<std::mutex> guard(lock);
    job_tasks = tasks;
    next_task = 0;
    done_tasks = 0;
    job_call = call;
    job_context = context;
    ++generation;
  }
  start.notify_all();
  take_tasks();
  std::unique_lock<std::mutex> guard(lock);
  finished.wait(guard, [&] { return done_tasks == job_tasks; });
  // Workers that wake late find no task left.
  job_tasks = 0;
  next_task = 0;
  done_tasks = 0;
}

int usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n < 1 ? 1 : n;
}

std::optional<int> parse_thread_count(const std::string& text) {
  int n = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, n);
  if (text.empty() || error != std::errc() || at != end || n < 0 || n > max_threads)
    return std::nullopt;
  return n == 0 ? usable_cores() : n;
}
