/*
 * Runs units in waves on guessed starts and settles them in unit order. A wave holds the open
 * units whose last run did not begin at the present guess; the settling loop then accepts units
 * while their start equals the true chain and stops at the first that differs. The first open unit
 * is guessed from the chain itself, so every wave settles at least one unit and the loop ends.
 */
#include "common/ordered_scheduler.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <iostream>

#include "common/captured_run.h"
#include "common/console.h"
#include "common/random.h"
#include "common/thread_pool.h"

namespace marlin {

bool unit_state::operator==(const unit_state& other) const {
  if (random != other.random || carried.size() != other.carried.size()) return false;
  // Bit patterns make 0.0 and -0.0 differ and let a NaN equal the same NaN. Under a plain == a
  // unit carrying a NaN would never match the chain and would run again for ever.
  for (std::size_t i = 0; i < carried.size(); ++i)
    if (std::bit_cast<std::uint64_t>(carried[i]) != std::bit_cast<std::uint64_t>(other.carried[i]))
      return false;
  return true;
}

namespace {

// One run of a unit on the start it was given.
struct unit_run : captured_run {
  unit_state start;
  unit_state end;
};

// Gives every open unit from `first` on a start; returns those that must
// run: the units whose last run began elsewhere.
std::vector<int> guess_starts(std::vector<unit_run>& runs, int first, const unit_state& chain) {
  std::vector<int> wave;
  unit_state guess = chain;
  for (int u = first; u < static_cast<int>(runs.size()); ++u) {
    unit_run& run = runs[static_cast<std::size_t>(u)];
    if (run.ran && run.start == guess) {
      guess = run.end;
      continue;
    }
    run.clear();
    run.start = guess;
    wave.push_back(u);
    // Only the random state can be foretold; the carried values stay those of the last known end.
    // A unit that has never run counts 0 draws, so the next one is given the same random state.
    guess.random = marlin_random::advanced(guess.random, run.draws);
  }
  return wave;
}

void run_wave(thread_pool& pool, int slots, const std::vector<int>& wave,
              std::vector<unit_run>& runs, const ordered_scheduler::unit_body& body) {
  std::atomic<int> next{0};
  const int tasks = std::min(slots, static_cast<int>(wave.size()));
  pool.run(tasks, [&](int slot) {
    for (int q = next.fetch_add(1); q < static_cast<int>(wave.size()); q = next.fetch_add(1)) {
      const int u = wave[static_cast<std::size_t>(q)];
      unit_run& run = runs[static_cast<std::size_t>(u)];
      // The body changes the copy in place; `start` must stay untouched for the comparison with
      // the chain.
      run.end.carried = run.start.carried;
      run.end.random =
          run.capture(run.start.random, [&] { body(u, slot, run.end.carried); });
    }
  });
}

}  // namespace

unit_state ordered_scheduler::run(thread_pool& pool, int slots, int units,
                                    const unit_state& start, const unit_body& body,
                                    const unit_settle& settle) {
  std::vector<unit_run> runs(static_cast<std::size_t>(units));
  for (int u = 0; u < units && u < static_cast<int>(draws_before_.size()); ++u)
    runs[static_cast<std::size_t>(u)].draws = draws_before_[static_cast<std::size_t>(u)];
  // Where the units settled so far leave the next one.
  unit_state chain = start;
  int settled = 0;
  while (settled < units) {
    run_wave(pool, slots, guess_starts(runs, settled, chain), runs, body);
    for (; settled < units; ++settled) {
      unit_run& run = runs[static_cast<std::size_t>(settled)];
      if (!(run.start == chain)) break;
      console() << run.lines.str();
      // Lines and files are handed on; the run's record may go.
      run.lines.str("");
      const int unwritten = run.files->finish();
      chain = run.end;
      if (run.failure) {
        // The error leaves without settle() being called, and the held files of later units are
        // removed with `runs`.
        marlin_random::set_state(chain.random);
        std::rethrow_exception(run.failure);
      }
      settle(settled, chain, unwritten);
    }
  }
  marlin_random::set_state(chain.random);
  draws_before_.clear();
  for (const unit_run& run : runs) draws_before_.push_back(run.draws);
  return chain;
}

}  // namespace marlin
