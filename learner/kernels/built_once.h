#ifndef MARLIN_KERNELS_BUILT_ONCE_H
#define MARLIN_KERNELS_BUILT_ONCE_H

#include <atomic>
#include <mutex>

namespace marlin {

// Whether a copy of the bound set has been built: the first of several
// threads asking builds it under a lock, the others wait for it, and later
// asks cost one load.
class built_once {
 public:
  template <class Build>
  void ensure(Build build) {
    if (done.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> guard(building);
    if (done.load(std::memory_order_relaxed)) return;
    build();
    done.store(true, std::memory_order_release);
  }
  // Only while no thread asks.
  void forget() { done.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> done{false};
  std::mutex building;
};

}  // namespace marlin

#endif
