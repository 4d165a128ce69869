#ifndef MARLIN_COMMON_THREAD_POOL_H
#define MARLIN_COMMON_THREAD_POOL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace marlin {

// The threads of one run: made once, with threads - 1 workers, the calling
// thread being the last one. run(tasks, f) calls f(t) once for every t <
// tasks, spread over the threads, and returns when all are done (fork and
// join). A call allocates nothing; with one thread no thread is ever
// started and run calls f in order on the caller. Tasks must not call run
// on the same pool.
class thread_pool {
 public:
  explicit thread_pool(int threads);
  thread_pool(const thread_pool&) = delete;
  thread_pool& operator=(const thread_pool&) = delete;
  ~thread_pool();

  int size() const { return threads; }

  template <class F>
  void run(int tasks, F&& f) {
    if (tasks <= 0) return;
    if (threads == 1 || tasks == 1) {
      for (int t = 0; t < tasks; ++t) f(t);
      return;
    }
    using fn = std::remove_reference_t<F>;
    run_erased(tasks, [](void* c, int t) { (*static_cast<fn*>(c))(t); },
               const_cast<void*>(static_cast<const void*>(&f)));
  }

 private:
  void run_erased(int tasks, void (*call)(void*, int), void* context);
  void work();
  // Takes and runs tasks of job `job` until none is left.
  void take_tasks(std::uint32_t job);
  // Waits, spinning first, until `ready` holds; sleeps on `wake` after.
  template <class Ready>
  void await(Ready ready, std::condition_variable& wake);

  int threads;
  std::vector<std::thread> workers;
  std::mutex lock;
  std::condition_variable start;
  std::condition_variable finished;
  // The current job: its number in the upper half, the next task to take
  // in the lower one, so that a worker late for a job never takes a task
  // of the next.
  std::atomic<std::uint64_t> next{0};
  std::atomic<std::uint32_t> job{0};
  std::atomic<int> done_tasks{0};
  std::atomic<int> job_tasks{0};
  void (*job_call)(void*, int) = nullptr;
  void* job_context = nullptr;
  std::atomic<bool> stopping{false};
};

// The number of threads this process may run on (its CPU affinity), at
// least 1.
int usable_cores();

// A thread count as given by the user: a whole number >= 0, 0 meaning
// every usable core. Nothing for any other text.
std::optional<int> parse_thread_count(const std::string& text);

// Threads a count stands for, at most this many.
constexpr int max_threads = 1024;

}  // namespace marlin

#endif
