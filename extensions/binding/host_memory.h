#ifndef MARLIN_EXT_BINDING_HOST_MEMORY_H
#define MARLIN_EXT_BINDING_HOST_MEMORY_H

// The cores' work_allocator and array_factory backed by the host, so that an
// exhausted host ends in the function's own message.

#include <cstddef>
#include <limits>
#include <vector>

#include "binding/call_arrays.h"
#include "binding/host_classes.h"
#include "binding/output_arrays.h"
#include "common/work_allocator.h"
#include "mex.h"

namespace marlin::ext::binding {

// mxCalloc/mxFree. Zero-sized requests get one byte so that null always
// means failure.
class host_memory final : public work_allocator {
 public:
  explicit host_memory(held_host_error& held) : held_(held) {}
  void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
    try {
      return mxCalloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    } catch (...) {
      held_.hold();
      return nullptr;
    }
  }
  void free(void* block) noexcept override {
    if (block != nullptr) mxFree(block);
  }

 private:
  held_host_error& held_;
};

// Numeric, logical and char arrays created by the host and kept in `arrays`.
// A failed creation returns a view of class unknown; a created array whose
// data cannot be reached a view with its class and null data.
class host_outputs final : public array_factory {
 public:
  host_outputs(call_arrays& arrays, held_host_error& held) : arrays_(arrays), held_(held) {}

  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    try {
      mxArray* a = create_array(cls, dims);
      if (a == nullptr) return typed_array{};
      void* data = mxGetData(a);
      arrays_.keep(a, data);
      last_ = a;
      return typed_array{cls, dims, data};
    } catch (...) {
      held_.hold();
      return typed_array{};
    }
  }

  // The array behind the most recent successful creation.
  mxArray* last() const { return last_; }
  // The array whose data a view returned by create points at, or null.
  mxArray* array_of(const typed_array& view) const { return arrays_.find(view.data); }

 private:
  static mxArray* create_array(class_id cls, const std::vector<std::size_t>& dims) {
    std::vector<mwSize> extents;
    for (std::size_t d : dims) {
      if (d > static_cast<std::size_t>(std::numeric_limits<mwSize>::max())) return nullptr;
      extents.push_back(static_cast<mwSize>(d));
    }
    return create_output_array(cls, extents);
  }

  call_arrays& arrays_;
  held_host_error& held_;
  mxArray* last_ = nullptr;
};

}  // namespace marlin::ext::binding

#endif
