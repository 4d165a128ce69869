#ifndef MARLIN_KERNELS_KERNEL_CONTAINER_H
#define MARLIN_KERNELS_KERNEL_CONTAINER_H

#include <iosfwd>

#include "kernels/kernel.h"

// What the kernel definition reader fills. The container never deletes the
// kernel it holds when it is destroyed: whoever takes it with get_kernel
// owns it.
struct kernel_container {
  ::kernel* kernel = nullptr;
  // 1 for the plain "dot" kernel and for the default kernel, else 0.
  int is_linear = 0;

  // The held kernel; a new plain dot kernel (is_linear = 1) when none is.
  ::kernel* get_kernel();
  // Forgets the held kernel without deleting it.
  void release() { kernel = nullptr; }
};

// The kernel definition reader: reads the body of an "@kernel" section (the
// stream stands right after the word "@kernel") and stops at the '@' that
// ends it, or at end of input. Throws read_exception.
std::istream& operator>>(std::istream& in, kernel_container& container);
// Writes the held kernel's definition, or "Empty kernel".
std::ostream& operator<<(std::ostream& out, const kernel_container& container);

#endif
