#include "driver/parallel_steps.h"

#include <algorithm>
#include <memory>

#include "common/ordered_scheduler.h"
#include "common/random.h"
#include "common/thread_pool.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"
#include "trainer/trained_machine.h"

namespace marlin {

namespace {

// The costs a step hands on, in the order of unit_state::carried.
std::vector<double> costs_of(const parameter_set& p) { return {p.C, p.Lpos, p.Lneg}; }

void set_costs(parameter_set& p, const std::vector<double>& costs) {
  p.C = costs[0];
  p.Lpos = costs[1];
  p.Lneg = costs[2];
}

// Slots for `steps` steps on the pool, 0 when fewer than two can run.
int step_slots(const thread_pool* pool, int steps, int kernel_cache) {
  if (!pool || pool->size() < 2 || steps < 2) return 0;
  const int slots = std::min({pool->size(), steps, kernel_cache / min_step_cache_mb});
  if (slots < 2) return 0;
  // As few slots as finish the steps in as many rounds: each gets a larger
  // share of the cache and computes fewer values again (10 steps of 5k on
  // 8 threads: 5 slots of 40 MB instead of 8 of 25 MB, 16% fewer values).
  const int rounds = (steps + slots - 1) / slots;
  return (steps + rounds - 1) / rounds;
}

// A slot of the steps side by side: a machine like the run's, training with
// a parameter set of its own.
struct step_worker {
  parameter_set parameters;
  std::unique_ptr<trained_machine> machine;
};

}  // namespace

bool train_steps_side_by_side(const example_set& training_set, parameter_set& p, int verbosity,
                              const fold_plan& plan, trained_machine& machine,
                              std::vector<step_result>& results) {
  const int window = p.cv_window;
  const int steps = plan.folds - window;
  thread_pool* pool = machine.steps_pool();
  const int slots = step_slots(pool, steps, p.kernel_cache);
  if (slots < 2) return false;
  // Together the workers' caches stay within the run's budget.
  const int share = p.kernel_cache / slots;
  std::vector<std::unique_ptr<step_worker>> workers;
  for (int s = 0; s < slots; ++s) {
    workers.push_back(std::make_unique<step_worker>(step_worker{p, nullptr}));
    step_worker& worker = *workers.back();
    worker.machine = machine.make_worker(worker.parameters, share);
    if (!worker.machine) return false;
  }

  std::vector<step_result> trained(static_cast<std::size_t>(steps));
  std::vector<int> unwritten(static_cast<std::size_t>(steps));
  const auto train_on_worker = [&](int k, int slot, std::vector<double>& costs) {
    step_worker& worker = *workers[static_cast<std::size_t>(slot)];
    set_costs(worker.parameters, costs);
    const int unwritten_before = worker.machine->unwritten_files();
    trained[static_cast<std::size_t>(k)] =
        train_step(training_set, worker.parameters, verbosity, window + k, plan, *worker.machine);
    costs = costs_of(worker.parameters);
    unwritten[static_cast<std::size_t>(k)] = worker.machine->unwritten_files() - unwritten_before;
  };
  // A settled step counts as trained by the run's machine.
  const auto adopt = [&](int k, const unit_state& end, int held_unwritten) {
    set_costs(p, end.carried);
    machine.count_lost_by_workers(unwritten[static_cast<std::size_t>(k)] + held_unwritten);
    results.push_back(trained[static_cast<std::size_t>(k)]);
  };
  const unit_state start{costs_of(p), marlin_random::state()};
  machine.step_order().run(*pool, slots, steps, start, train_on_worker, adopt);
  return true;
}

}  // namespace marlin
