#include "trainer/worker_kernel.h"

#include "kernels/kernel.h"
#include "kernels/kernel_copy.h"

namespace marlin {

std::unique_ptr<kernel> worker_kernel(const kernel& k) { return copy_kernel(k); }

}  // namespace marlin
