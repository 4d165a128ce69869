#ifndef MARLIN_DRIVER_STUDY_UNITS_H
#define MARLIN_DRIVER_STUDY_UNITS_H

#include <cstdint>
#include <functional>
#include <optional>

#include "common/random.h"

namespace marlin {

class thread_pool;

// Where a unit draws from, starting at `start`: beside others a sequence
// of its own; alone, the program-wide one, set there, which the steps and
// grid points it may run side by side read and hand on.
class unit_draws {
 public:
  unit_draws(std::uint32_t start, bool beside_others);
  std::uint32_t end() const;

 private:
  std::optional<marlin_random::own_sequence> own_;
};

// Fewest megabytes of "kernel_cache" a unit running beside others gets.
constexpr int min_unit_cache_mb = 8;

// Where and with what a unit runs: its kernels compute on `pool` (null
// beside others) with `cache_mb` megabytes of cache.
struct unit_place {
  thread_pool* pool = nullptr;
  int cache_mb = 0;
  bool beside_others = false;
};

// What runs unit u. A unit draws only through unit_draws from a start of
// its own, so it gives the same wherever it runs.
using study_unit = std::function<void(int u, const unit_place& place)>;

// Runs units 0 .. units - 1 of a study: one after the other with the
// run's pool and cache, or side by side on the pool, each with a share of
// the cache, their lines and files settled in unit order. Shows the
// progress line while they run. `alone`: always one after the other (a
// grid over gamma draws from the program-wide sequence).
void run_study_units(const unit_place& run, int units, bool alone, const study_unit& unit);

}  // namespace marlin

#endif
