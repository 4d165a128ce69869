#ifndef MARLIN_KERNELS_NESTED_KERNEL_H
#define MARLIN_KERNELS_NESTED_KERNEL_H

#include <iosfwd>
#include <memory>

#include "kernels/kernel.h"

namespace marlin {

// Reads the nested definition that follows a word "@kernel" of a composite
// kernel: skips the rest of that line and runs the definition reader with
// a fresh container. Returns the new kernel (a plain dot kernel for an
// empty definition).
std::unique_ptr<kernel> read_nested_kernel(std::istream& in);

// Writes a part that is missing, in place of its definition.
void write_missing_kernel(std::ostream& out);

}  // namespace marlin

#endif
