#ifndef MARLIN_DRIVER_PARALLEL_STEPS_H
#define MARLIN_DRIVER_PARALLEL_STEPS_H

#include <vector>

#include "driver/cross_validation.h"

namespace marlin {

// Fewest megabytes of "kernel_cache" a step running beside others gets;
// a budget that cannot give two steps this much runs them in sequence.
constexpr int min_step_cache_mb = 8;

// Trains steps window .. plan.folds - 1 of cross_validate side by side on the
// machine's steps_pool, each on a worker of the machine (make_worker) with
// its share of "kernel_cache" and a copy of `p`, in the machine's
// step_order, and leaves their results in `results` in step order. The
// lines, the result files, the costs handed on to `p` and the
// program-wide random sequence end as the steps run one after the other
// leave them; files the workers could not write are counted on the
// machine (count_lost_by_workers). Returns false, having done nothing,
// when the steps are to run one after the other: one thread, one step,
// too small a budget, or a machine that makes no worker.
bool train_steps_side_by_side(const example_set& training_set, parameter_set& p, int verbosity,
                              const fold_plan& plan, trained_machine& machine,
                              std::vector<step_result>& results);

}  // namespace marlin

#endif
