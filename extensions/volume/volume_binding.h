#pragma once
// Binding pieces the volume functions share: outputs created through the
// host in a known order, and leaving a call with a message after releasing
// what the call created.

#include <cstddef>
#include <vector>

#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "common/work_allocator.h"
#include "mex.h"

namespace marlin::ext::volume_binding {

using binding::call_arrays;
using binding::held_host_error;

// The core's array_factory: host arrays kept in `arrays` and listed in the
// order the core created them, so the binding can hand them back by
// position. (An empty array may have no data; that is not a failure.)
class ordered_outputs final : public array_factory {
 public:
  ordered_outputs(call_arrays& arrays, held_host_error& held)
      : held_(held), inner_(arrays, held) {}

  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    const mxArray* before = inner_.last();
    typed_array v = inner_.create(cls, dims);
    if (inner_.last() != before) {
      try {
        made_.push_back(inner_.last());
      } catch (...) {
        held_.hold();
        return typed_array{};
      }
    }
    return v;
  }

  std::size_t size() const { return made_.size(); }
  mxArray* operator[](std::size_t i) const { return made_[i]; }

 private:
  held_host_error& held_;
  binding::host_outputs inner_;
  std::vector<mxArray*> made_;
};

// Releases everything the call created, then reports `message` (does not
// return).
inline void fail(call_arrays& arrays, const char* message) {
  arrays.destroy_all_but(nullptr);
  mexErrMsgTxt(message);
}

// A host error held during the core (a host that fails by raising its own
// error) ends the call now that the core has released its memory.
inline void rethrow_held(call_arrays& arrays, const held_host_error& held) {
  if (!held.held()) return;
  arrays.destroy_all_but(nullptr);
  held.rethrow();
}

}  // namespace marlin::ext::volume_binding
