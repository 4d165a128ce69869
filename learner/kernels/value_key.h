#ifndef MARLIN_KERNELS_VALUE_KEY_H
#define MARLIN_KERNELS_VALUE_KEY_H

#include <array>
#include <cstring>

namespace marlin {

// The parameters a kernel's values depend on (unused entries 0): values
// computed under one key serve later bindings only while the kernel still
// gives the same key, compared bit for bit.
struct value_key {
  std::array<double, 2> parameters{};

  bool operator==(const value_key& other) const {
    return std::memcmp(parameters.data(), other.parameters.data(), sizeof parameters) == 0;
  }
};

}  // namespace marlin

#endif
