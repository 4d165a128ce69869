#ifndef MARLIN_TRAINER_WORKER_KERNEL_H
#define MARLIN_TRAINER_WORKER_KERNEL_H

#include <memory>

namespace marlin {

class kernel;

// The kernel a worker trains on beside the run's own: the same values,
// unbound, with a cache of its own and no pool. Null when the kernel
// cannot be copied.
std::unique_ptr<kernel> worker_kernel(const kernel& k);

}  // namespace marlin

#endif
