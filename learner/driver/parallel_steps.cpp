#include "driver/parallel_steps.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>

#include "common/captured_run.h"
#include "common/console.h"
#include "common/random.h"
#include "common/result_file.h"
#include "common/thread_pool.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

// What a training starts from that an earlier one may have changed: the
// costs handed on through the parameter set and the random sequence.
struct start_state {
  double C = 0;
  double Lpos = 1;
  double Lneg = 1;
  std::uint32_t random = 0;

  // To the bit: a C derived once must be the very double.
  bool operator==(const start_state& o) const {
    return std::bit_cast<std::uint64_t>(C) == std::bit_cast<std::uint64_t>(o.C) &&
           std::bit_cast<std::uint64_t>(Lpos) == std::bit_cast<std::uint64_t>(o.Lpos) &&
           std::bit_cast<std::uint64_t>(Lneg) == std::bit_cast<std::uint64_t>(o.Lneg) &&
           random == o.random;
  }
};

start_state costs_of(const parameter_set& p, std::uint32_t random) {
  return {p.C, p.Lpos, p.Lneg, random};
}

// One training of a step, on the start state it was given.
struct step_run : captured_run {
  start_state start;
  start_state end;
  step_result result;
  int unwritten = 0;
};

void train_on_worker(const example_set& training_set, int verbosity, int i, int folds,
                     fold_worker& worker, step_run& run) {
  parameter_set& wp = worker.parameters();
  wp.C = run.start.C;
  wp.Lpos = run.start.Lpos;
  wp.Lneg = run.start.Lneg;
  const int unwritten_before = worker.unwritten_files();
  const std::uint32_t random_end = run.capture(run.start.random, [&] {
    run.result = train_step(training_set, wp, verbosity, i, folds, worker);
  });
  run.end = costs_of(wp, random_end);
  run.unwritten = worker.unwritten_files() - unwritten_before;
}

// The draws each step made in the last steps side by side: the first
// guess for the next ones (a search for C runs one cross-validation per
// candidate, and a machine that draws tends to draw as often again).
// Only the thread that calls train_steps_side_by_side touches it.
std::vector<std::uint64_t> draws_before;

}  // namespace

bool train_steps_side_by_side(const example_set& training_set, const parameter_set& p,
                              int verbosity, int folds, fold_trainer& trainer,
                              std::vector<step_result>& results) {
  const int window = p.cv_window;
  const int steps = folds - window;
  thread_pool* pool = trainer.pool_for_steps();
  if (!pool || pool->size() < 2 || steps < 2) return false;
  int slots = std::min({pool->size(), steps, p.kernel_cache / min_step_cache_mb});
  if (slots < 2) return false;
  // As few slots as finish the steps in as many rounds: each gets a larger
  // share of the cache and computes fewer values again (10 steps of 5k on
  // 8 threads: 5 slots of 40 MB instead of 8 of 25 MB, 16% fewer values).
  const int rounds = (steps + slots - 1) / slots;
  slots = (steps + rounds - 1) / rounds;
  // Together the workers' caches stay within the run's budget.
  const int share = p.kernel_cache / slots;
  std::vector<std::unique_ptr<fold_worker>> workers;
  for (int s = 0; s < slots; ++s) {
    workers.push_back(trainer.make_worker(share));
    if (!workers.back()) return false;
  }

  std::vector<step_run> runs(static_cast<std::size_t>(steps));
  for (int k = 0; k < steps && k < static_cast<int>(draws_before.size()); ++k)
    runs[static_cast<std::size_t>(k)].draws = draws_before[static_cast<std::size_t>(k)];
  // Where the steps settled so far leave the next one.
  start_state chain = costs_of(p, marlin_random::state());
  int settled = 0;
  while (settled < steps) {
    // Guess every open step's start from the runs before it: the first
    // open step starts from the chain for certain; a later one from what
    // the run before it left, or, where that run started elsewhere, as
    // many draws further on as it made.
    std::vector<int> wave;
    start_state guess = chain;
    for (int k = settled; k < steps; ++k) {
      step_run& run = runs[static_cast<std::size_t>(k)];
      if (!(run.ran && run.start == guess)) {
        run.clear();
        run.result = {};
        run.start = guess;
        wave.push_back(k);
        guess.random = marlin_random::advanced(guess.random, run.draws);
        continue;
      }
      guess = run.end;
    }
    std::atomic<int> next{0};
    const int tasks = std::min(slots, static_cast<int>(wave.size()));
    pool->run(tasks, [&](int s) {
      for (int q = next.fetch_add(1); q < static_cast<int>(wave.size()); q = next.fetch_add(1)) {
        const int k = wave[static_cast<std::size_t>(q)];
        train_on_worker(training_set, verbosity, window + k, folds,
                        *workers[static_cast<std::size_t>(s)], runs[static_cast<std::size_t>(k)]);
      }
    });
    // Settle, in step order, every run whose guess was right.
    for (; settled < steps; ++settled) {
      step_run& run = runs[static_cast<std::size_t>(settled)];
      if (!(run.start == chain)) break;
      console() << run.lines.str();
      if (run.failure) {
        run.files->finish();
        marlin_random::set_state(run.end.random);
        std::rethrow_exception(run.failure);
      }
      parameter_set after = p;
      after.C = run.end.C;
      after.Lpos = run.end.Lpos;
      after.Lneg = run.end.Lneg;
      trainer.adopt_step(after, run.unwritten + run.files->finish());
      results.push_back(run.result);
      chain = run.end;
      // Lines and files are handed on; the run's record may go.
      run.lines.str("");
    }
  }
  marlin_random::set_state(chain.random);
  draws_before.clear();
  for (const step_run& run : runs) draws_before.push_back(run.draws);
  return true;
}

}  // namespace marlin
