#ifndef MARLIN_TRAINER_WORKER_KERNEL_H
#define MARLIN_TRAINER_WORKER_KERNEL_H

#include <memory>

namespace marlin {

class bound_kernel;
class kernel;

// The kernel a worker trains on beside the run's own: a copy of `k`,
// unbound, with a cache of its own and no pool.
std::unique_ptr<bound_kernel> worker_kernel(const kernel& k);

}  // namespace marlin

#endif
