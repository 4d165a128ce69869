/*
 * Copies the run's kernel into a new one the caller owns.
 */
#include "trainer/worker_kernel.h"

#include "kernels/bound_kernel.h"

namespace marlin {

std::unique_ptr<bound_kernel> worker_kernel(const kernel& k) {
  return std::make_unique<bound_kernel>(k);
}

}  // namespace marlin
