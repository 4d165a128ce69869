#include "driver/study_units.h"

#include <algorithm>

#include "common/ordered_scheduler.h"
#include "common/thread_pool.h"
#include "driver/progress_line.h"

namespace marlin {

unit_draws::unit_draws(std::uint32_t start, bool beside_others) {
  if (beside_others)
    own_.emplace(start);
  else
    marlin_random::set_state(start);
}

std::uint32_t unit_draws::end() const { return own_ ? own_->state() : marlin_random::state(); }

void run_study_units(const unit_place& run, int units, bool alone, const study_unit& unit) {
  progress_line progress(units);
  thread_pool* pool = run.pool;
  const int slots =
      pool && !alone ? std::min({pool->size(), units, run.cache_mb / min_unit_cache_mb}) : 0;
  if (slots < 2) {
    for (int u = 0; u < units; ++u) {
      unit(u, {pool, run.cache_mb, false});
      progress.unit_done();
    }
    return;
  }
  const unit_place beside{nullptr, run.cache_mb / slots, true};
  // The units draw from sequences of their own, so the program-wide one
  // stays where it stood and every guess of a start holds.
  ordered_scheduler order;
  order.run(
      *pool, slots, units, {{}, marlin_random::state()},
      [&](int u, int, std::vector<double>&) {
        unit(u, beside);
        progress.unit_done();
      },
      [](int, const unit_state&, int) {});
}

}  // namespace marlin
