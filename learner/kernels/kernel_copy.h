#ifndef MARLIN_KERNELS_KERNEL_COPY_H
#define MARLIN_KERNELS_KERNEL_COPY_H

#include <memory>

#include "kernels/kernel.h"

namespace marlin {

// A new kernel with the same definition as `k` (composite kernels with
// copies of all their parts), unbound and with an empty cache: made anew
// by reading back what k's output writes, with every number in full
// precision. Null when the copy would not compute the same values, i.e.
// when its definition does not read back to the very same text.
std::unique_ptr<kernel> copy_kernel(const kernel& k);

}  // namespace marlin

#endif
