#ifndef MARLIN_KERNELS_KERNEL_CONTAINER_H
#define MARLIN_KERNELS_KERNEL_CONTAINER_H

#include <iosfwd>
#include <memory>

#include "kernels/kernel.h"

namespace marlin {

// What the kernel definition reader fills. The container owns the kernel
// it holds until take_kernel hands it over.
struct kernel_container {
  std::unique_ptr<marlin::kernel> kernel;  // the kernel read, or null
  // 1 for the plain "dot" kernel and for the default kernel, else 0.
  int is_linear = 0;

  // The held kernel; a new plain dot kernel (is_linear = 1) when none is.
  marlin::kernel* get_kernel();
  // Hands over the kernel get_kernel gives, leaving the container empty.
  std::unique_ptr<marlin::kernel> take_kernel();
};

// The kernel definition reader: reads the body of an "@kernel" section (the
// stream stands right after the word "@kernel") and stops at the '@' that
// ends it, or at end of input. Throws read_exception.
std::istream& operator>>(std::istream& in, kernel_container& container);
// Writes the held kernel's definition, or "Empty kernel".
std::ostream& operator<<(std::ostream& out, const kernel_container& container);

}  // namespace marlin

#endif
