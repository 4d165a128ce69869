#ifndef MARLIN_DRIVER_PARALLEL_STEPS_H
#define MARLIN_DRIVER_PARALLEL_STEPS_H

#include <vector>

#include "driver/cross_validation.h"

namespace marlin {

struct parameter_set;

// A fold_trainer with a kernel, machine and parameter set of its own, so
// that steps can train on several threads at once.
class fold_worker : public fold_trainer {
 public:
  // The worker's copy of the parameters: its trainings read it and write
  // the costs they derive back to it.
  virtual parameter_set& parameters() = 0;
  // Result files its machine could not write so far.
  virtual int unwritten_files() const = 0;
};

// Fewest megabytes of "kernel_cache" a step running beside others gets;
// a budget that cannot give two steps this much runs them in sequence.
constexpr int min_step_cache_mb = 8;

// Trains steps window .. folds - 1 of cross_validate side by side on the
// trainer's pool, each on a worker with its share of "kernel_cache", and
// leaves their results in `results` in step order. Every step prints into
// a buffer of its own; the buffers are printed in step order, and the
// result files, the costs handed on and the program-wide random sequence
// end as the steps run one after the other leave them. A step's start
// state is only guessed when it runs (the costs and the random draws of
// the steps before it), and a step whose guess proves wrong is trained
// again. Returns false, having done nothing, when the steps are to run
// one after the other: one thread, one step, too small a budget, or a
// trainer without workers.
bool train_steps_side_by_side(const example_set& training_set, const parameter_set& p,
                              int verbosity, int folds, fold_trainer& trainer,
                              std::vector<step_result>& results);

}  // namespace marlin

#endif
