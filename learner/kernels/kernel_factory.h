#ifndef MARLIN_KERNELS_KERNEL_FACTORY_H
#define MARLIN_KERNELS_KERNEL_FACTORY_H

#include <memory>
#include <string>

#include "kernels/kernel.h"

namespace marlin {

// A new kernel of the type that `type_word` names (exact match, case
// included) with its constructor defaults, or null for an unknown word.
std::unique_ptr<kernel> create_kernel(const std::string& type_word);

}  // namespace marlin

#endif
