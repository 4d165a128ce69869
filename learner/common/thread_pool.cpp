#include "common/thread_pool.h"

#include <sched.h>

#include <charconv>
#include <chrono>

namespace marlin {

namespace {

// A run asks for rows again within microseconds while the solver is busy:
// threads spin this long for the next job (or the end of one) before they
// sleep, because waking a sleeping thread costs about as much as a block
// of values.
constexpr auto spin_time = std::chrono::microseconds(200);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

thread_pool::thread_pool(int count) : threads(count < 1 ? 1 : count) {
  workers.reserve(static_cast<std::size_t>(threads - 1));
  for (int w = 1; w < threads; ++w) workers.emplace_back([this] { work(); });
}

thread_pool::~thread_pool() {
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping.store(true);
  }
  start.notify_all();
  for (std::thread& w : workers) w.join();
}

template <class Ready>
void thread_pool::await(Ready ready, std::condition_variable& wake) {
  const auto until = std::chrono::steady_clock::now() + spin_time;
  for (int spins = 1; !ready(); ++spins) {
    relax();
    if (spins % 64 == 0 && std::chrono::steady_clock::now() > until) {
      std::unique_lock<std::mutex> guard(lock);
      wake.wait(guard, ready);
      return;
    }
  }
}

void thread_pool::take_tasks(std::uint32_t number) {
  std::uint64_t v = next.load(std::memory_order_acquire);
  for (;;) {
    if (static_cast<std::uint32_t>(v >> 32) != number) return;
    const int t = static_cast<int>(v & 0xffffffffu);
    // If this count is already a later job's, that job has moved `next`
    // on before storing it (see run_erased), so the exchange below fails.
    if (t >= job_tasks.load(std::memory_order_acquire)) return;
    if (!next.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel)) continue;
    job_call(job_context, t);
    if (done_tasks.fetch_add(1, std::memory_order_acq_rel) + 1 ==
        job_tasks.load(std::memory_order_relaxed)) {
      // Under the lock, so that a caller about to sleep sees the count.
      { std::lock_guard<std::mutex> guard(lock); }
      finished.notify_all();
    }
    v = next.load(std::memory_order_acquire);
  }
}

void thread_pool::work() {
  std::uint32_t seen = 0;
  for (;;) {
    await([&] { return stopping.load() || job.load(std::memory_order_acquire) != seen; }, start);
    if (stopping.load()) return;
    seen = job.load(std::memory_order_acquire);
    take_tasks(seen);
  }
}

void thread_pool::run_erased(int tasks, void (*call)(void*, int), void* context) {
  // Every task of the job before is done, but a worker late for it may
  // still hold its last count. Moving `next` to the new number first makes
  // that worker's exchange fail, even where it reads the new task count.
  const std::uint32_t number = job.load(std::memory_order_relaxed) + 1;
  next.store(static_cast<std::uint64_t>(number) << 32, std::memory_order_relaxed);
  job_tasks.store(tasks, std::memory_order_release);
  job_call = call;
  job_context = context;
  done_tasks.store(0, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(lock);
    job.store(number, std::memory_order_release);
  }
  start.notify_all();
  take_tasks(number);
  await([&] { return done_tasks.load(std::memory_order_acquire) == tasks; }, finished);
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

}  // namespace marlin
