#ifndef MARLIN_EXT_BINDING_CALL_ARRAYS_H
#define MARLIN_EXT_BINDING_CALL_ARRAYS_H

// What a binding obtains from the host during one call, and how a host error
// raised inside a core callback reaches the host once the core is done.

#include <exception>
#include <vector>

#include "mex.h"

namespace marlin::ext::binding {

// Arrays this call created besides its inputs. Before a normal return all but
// the outputs are destroyed; on an error the host releases them itself.
class call_arrays {
 public:
  call_arrays() = default;
  call_arrays(const call_arrays&) = delete;
  call_arrays& operator=(const call_arrays&) = delete;

  // Records a; `data` lets the binding find it again by the core's view.
  void keep(mxArray* a, const void* data = nullptr) { owned_.push_back({a, data}); }

  // The kept array whose data is `data`, or null.
  mxArray* find(const void* data) const {
    for (const entry& e : owned_)
      if (data != nullptr && e.data == data) return e.array;
    return nullptr;
  }

  // Stops tracking a, which now belongs to the caller (an output, or a part
  // placed into a cell or struct that will be destroyed with its holder).
  void release(const mxArray* a) {
    for (auto it = owned_.begin(); it != owned_.end(); ++it)
      if (it->array == a) {
        owned_.erase(it);
        return;
      }
  }

  // Destroys every kept array except `output` (null: all of them).
  void destroy_all_but(const mxArray* output) {
    for (const entry& e : owned_)
      if (e.array != output) mxDestroyArray(e.array);
    owned_.clear();
  }

  // Destroys every kept array except those in `outputs`.
  void destroy_all_but(const std::vector<const mxArray*>& outputs) {
    for (const entry& e : owned_) {
      bool is_output = false;
      for (const mxArray* o : outputs) is_output = is_output || o == e.array;
      if (!is_output) mxDestroyArray(e.array);
    }
    owned_.clear();
  }

 private:
  struct entry {
    mxArray* array;
    const void* data;
  };
  std::vector<entry> owned_;
};

// A host may end a failed creation by raising its own error instead of
// returning null. Inside a core callback (noexcept) that error is held here
// and rethrown once the core has returned and released its memory.
class held_host_error {
 public:
  void hold() noexcept {
    if (!error_) error_ = std::current_exception();
  }
  bool held() const noexcept { return static_cast<bool>(error_); }
  void rethrow() const {
    if (error_) std::rethrow_exception(error_);
  }

 private:
  std::exception_ptr error_;
};

}  // namespace marlin::ext::binding

#endif
