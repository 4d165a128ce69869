#ifndef MARLIN_KERNELS_KERNEL_HOLDER_H
#define MARLIN_KERNELS_KERNEL_HOLDER_H

#include <memory>
#include <utility>

#include "kernels/kernel.h"

namespace marlin {

// A kernel held by value: copying the holder copies the kernel, whatever
// its type. Composite kernels hold their parts this way, so that a copy
// of a composite is a copy of all its parts. It may be empty.
class kernel_holder {
 public:
  kernel_holder() = default;
  template <class type>
  kernel_holder(std::unique_ptr<type> k) : held(std::move(k)) {}
  kernel_holder(const kernel_holder& other) : held(other.held ? other.held->clone() : nullptr) {}
  kernel_holder(kernel_holder&&) noexcept = default;
  kernel_holder& operator=(const kernel_holder& other) {
    if (this != &other) held = other.held ? other.held->clone() : nullptr;
    return *this;
  }
  kernel_holder& operator=(kernel_holder&&) noexcept = default;

  kernel* get() const { return held.get(); }
  kernel* operator->() const { return held.get(); }
  kernel& operator*() const { return *held; }
  explicit operator bool() const { return held != nullptr; }

 private:
  std::unique_ptr<kernel> held;
};

}  // namespace marlin

#endif
