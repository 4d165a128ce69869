#pragma once
// Test doubles for the volume cores run without a host, and a fault sweep
// over calls through our host.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/work_allocator.h"
#include "extensions/support/host_arrays.h"
#include "host/host.h"
#include "host/module_loader.h"

namespace marlin::test::volume {

using dims_t = std::vector<std::size_t>;

// An array with its own storage.
struct owned_array {
  std::vector<unsigned char> bytes;
  ext::typed_array view;

  owned_array(ext::class_id cls, dims_t dims) {
    view.cls = cls;
    view.dims = std::move(dims);
    bytes.assign(std::max<std::size_t>(1, view.numel() * ext::element_size(cls)), 0);
    view.data = bytes.data();
  }
  template <class T>
  T* at() const {
    return view.as<T>();
  }
};

// Counts live blocks and fails the k-th allocation (1-based) when told.
class counting_allocator final : public ext::work_allocator {
 public:
  int fail_at = 0;
  int calls = 0;
  int live = 0;
  void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
    if (++calls == fail_at) return nullptr;
    void* p = heap_.allocate_zeroed(count, size);
    if (p) ++live;
    return p;
  }
  void free(void* block) noexcept override {
    if (block) --live;
    heap_.free(block);
  }

 private:
  ext::heap_allocator heap_;
};

// Keeps every array it creates; fails the k-th creation (1-based) when told.
class test_factory final : public ext::array_factory {
 public:
  int fail_at = 0;
  int calls = 0;
  std::vector<std::unique_ptr<owned_array>> made;
  ext::typed_array create(ext::class_id cls, const dims_t& dims) noexcept override {
    if (++calls == fail_at) return {};
    made.push_back(std::make_unique<owned_array>(cls, dims));
    return made.back()->view;
  }
};

// A module of our build, loaded once.
inline host::module& module_named(const std::string& name) {
  static std::vector<std::unique_ptr<host::module>> loaded;
  static std::vector<std::string> names;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return *loaded[i];
  names.push_back(name);
  loaded.push_back(std::make_unique<host::module>(std::string(MARLIN_MODULE_DIR) + "/" + name + ".so"));
  return *loaded.back();
}

// One call through the host; the outputs belong to the test.
struct outcome {
  host::call_result result;
  std::vector<array_ptr> out;
};

inline outcome call(const std::string& name, const std::vector<const mxArray*>& in, int nlhs) {
  outcome o;
  std::vector<mxArray*> slots(static_cast<std::size_t>(nlhs < 1 ? 1 : nlhs) + 1, nullptr);
  host::module& m = module_named(name);
  EXPECT_TRUE(m.loaded()) << m.error();
  o.result = host::host_call(m.entry(), nlhs, slots.data(), static_cast<int>(in.size()), in.data());
  EXPECT_EQ(o.result.input_destroys, 0u);
  EXPECT_EQ(slots.back(), nullptr);
  slots.pop_back();
  for (mxArray* a : slots) o.out.emplace_back(a);
  if (!o.result.ok) {
    for (const array_ptr& a : o.out) EXPECT_EQ(a, nullptr);
  }
  return o;
}

// The message of a call expected to fail, "" when it succeeded.
inline std::string message_of(const std::string& name, const std::vector<const mxArray*>& in,
                              int nlhs = 1) {
  outcome o = call(name, in, nlhs);
  return o.result.ok ? "" : o.result.message;
}

// Fails every creation, allocation and data access of a successful call in
// turn (by a null result, and by a host error when `by_error`). Every call
// must end cleanly, and none may leave anything behind. Returns the
// messages seen.
inline std::set<std::string> messages_under_faults(const std::string& name,
                                                   const std::vector<const mxArray*>& in, int nlhs,
                                                   bool by_error = false) {
  std::set<std::string> seen;
  host::clear_faults();
  const std::size_t arrays = host::live_arrays(), blocks = host::live_blocks();
  {
    outcome clean = call(name, in, nlhs);
    EXPECT_TRUE(clean.result.ok) << clean.result.message;
    EXPECT_EQ(clean.result.leaked_arrays + clean.result.leaked_blocks, 0u);
  }
  const host::attempt_counts n = host::attempts();
  for (int kind = 0; kind < 3; ++kind) {
    if (by_error && kind == 2) break;
    const std::size_t total =
        kind == 0 ? n.creations : (kind == 1 ? n.allocations : n.data_accesses);
    for (std::size_t i = 1; i <= total; ++i) {
      host::fault_plan plan;
      (kind == 0 ? plan.fail_creation
                 : (kind == 1 ? plan.fail_allocation : plan.fail_data_access)) = i;
      plan.by_error = by_error;
      host::set_faults(plan);
      {
        outcome o = call(name, in, nlhs);
        host::clear_faults();
        if (!o.result.ok) {
          seen.insert(o.result.message);
        } else {
          EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
        }
      }
      EXPECT_EQ(host::live_arrays(), arrays) << "kind " << kind << " attempt " << i;
      EXPECT_EQ(host::live_blocks(), blocks) << "kind " << kind << " attempt " << i;
    }
  }
  host::clear_faults();
  return seen;
}

// Checks that a test leaves no array or block alive in the host.
class host_test : public ::testing::Test {
 protected:
  void TearDown() override {
    host::clear_faults();
    EXPECT_EQ(host::live_arrays(), arrays_);
    EXPECT_EQ(host::live_blocks(), blocks_);
  }
  std::size_t arrays_ = host::live_arrays();
  std::size_t blocks_ = host::live_blocks();
};

}  // namespace marlin::test::volume
