#pragma once
// Working memory and output arrays for the cores. Bindings back these with the
// host (mxCalloc/mxFree, host array creation) so that an exhausted host ends
// in the function's own message; standalone callers use the heap versions.

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "common/typed_array.h"

namespace marlin::ext {

class work_allocator {
 public:
  virtual ~work_allocator() = default;
  // count * size zero bytes, or null on failure (including overflow).
  virtual void* allocate_zeroed(std::size_t count, std::size_t size) noexcept = 0;
  // Releases a block from allocate_zeroed; null is ignored.
  virtual void free(void* block) noexcept = 0;
};

// Plain heap, for running a core without a host.
class heap_allocator final : public work_allocator {
 public:
  void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
    if (count == 0 || size == 0) return std::calloc(1, 1);
    return std::calloc(count, size);
  }
  void free(void* block) noexcept override { std::free(block); }
};

// Creates zero-filled arrays that outlive the core call (the outputs).
// On failure the returned view has null data.
class array_factory {
 public:
  virtual ~array_factory() = default;
  virtual typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept = 0;
};

// Block of T from a work_allocator, released when it goes out of scope.
template <class T>
class work_buffer {
 public:
  work_buffer(work_allocator& alloc, std::size_t count) noexcept
      : alloc_(&alloc), data_(static_cast<T*>(alloc.allocate_zeroed(count, sizeof(T)))) {}
  ~work_buffer() { alloc_->free(data_); }
  work_buffer(const work_buffer&) = delete;
  work_buffer& operator=(const work_buffer&) = delete;

  T* get() const noexcept { return data_; }
  explicit operator bool() const noexcept { return data_ != nullptr; }
  T& operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  work_allocator* alloc_;
  T* data_;
};

}  // namespace marlin::ext
