#pragma once
// Calling the cell and text modules through the stand-in host: loading by
// name, host arrays from literals, and failing each host attempt in turn.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "extensions/support/host_arrays.h"
#include "host/module_loader.h"

namespace marlin::test {

inline marlin::host::module& module_named(const std::string& name) {
  static std::map<std::string, std::unique_ptr<marlin::host::module>> loaded;
  auto& m = loaded[name];
  if (!m)
    m = std::make_unique<marlin::host::module>(std::string(MARLIN_MODULE_DIR) + "/" + name + ".so");
  return *m;
}

struct outcome {
  marlin::host::call_result result;
  array_ptr out;
  array_ptr second;
};

// Calls module `name` with inputs `in` and nlhs outputs (at most two).
inline outcome call(const std::string& name, const std::vector<const mxArray*>& in, int nlhs = 1) {
  outcome o;
  marlin::host::module& m = module_named(name);
  EXPECT_TRUE(m.loaded()) << m.error();
  if (!m.loaded()) return o;
  mxArray* out[3] = {nullptr, nullptr, nullptr};
  o.result = marlin::host::host_call(m.entry(), nlhs, out, static_cast<int>(in.size()), in.data());
  EXPECT_EQ(o.result.input_destroys, 0u);
  o.out.reset(out[0]);
  o.second.reset(out[1]);
  EXPECT_EQ(out[2], nullptr);
  if (o.result.ok) {
    EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
  }
  return o;
}

// The message of a failed call, "" after success.
inline std::string message_of(const std::string& name, const std::vector<const mxArray*>& in,
                              int nlhs = 1) {
  outcome o = call(name, in, nlhs);
  if (o.result.ok) return "";
  EXPECT_EQ(o.out, nullptr);
  return o.result.message;
}

// A char array of the given extents holding `text` column-major.
inline array_ptr text_array(std::u16string_view text, std::vector<mwSize> dims = {}) {
  if (dims.empty()) dims = {1, static_cast<mwSize>(text.size())};
  array_ptr a{mxCreateCharArray(static_cast<mwSize>(dims.size()), dims.data())};
  mxChar* c = mxGetChars(a.get());
  for (std::size_t i = 0; i < text.size() && i < mxGetNumberOfElements(a.get()); ++i)
    c[i] = text[i];
  return a;
}

inline array_ptr logical_scalar(bool v) {
  return make_array(mxLOGICAL_CLASS, {1, 1}, {v ? 1.0 : 0.0});
}

// A cell of the given extents; elements[k] (null: left empty) are handed
// over to it.
inline array_ptr cell_of(std::vector<mwSize> dims, std::vector<array_ptr> elements) {
  array_ptr c{mxCreateCellArray(static_cast<mwSize>(dims.size()), dims.data())};
  for (std::size_t k = 0; k < elements.size(); ++k)
    if (elements[k]) mxSetCell(c.get(), static_cast<mwIndex>(k), elements[k].release());
  return c;
}

inline std::u16string text_of(const mxArray* a) {
  const mxChar* c = mxGetChars(a);
  return c == nullptr ? std::u16string() : std::u16string(c, c + mxGetNumberOfElements(a));
}

struct fault_messages {
  std::set<std::string> creation, allocation, data_access;
};

// Fails each creation, allocation and data access of the call in turn.
// Every call ends with one message or succeeds, and leaves nothing behind.
inline fault_messages messages_under_faults(const std::string& name,
                                            const std::vector<const mxArray*>& in, int nlhs = 1) {
  fault_messages seen;
  marlin::host::clear_faults();
  const std::size_t arrays = marlin::host::live_arrays(), blocks = marlin::host::live_blocks();
  {
    outcome clean = call(name, in, nlhs);
    EXPECT_TRUE(clean.result.ok) << clean.result.message;
  }
  const marlin::host::attempt_counts n = marlin::host::attempts();
  for (int kind = 0; kind < 3; ++kind) {
    const std::size_t total =
        kind == 0 ? n.creations : (kind == 1 ? n.allocations : n.data_accesses);
    std::set<std::string>& into =
        kind == 0 ? seen.creation : (kind == 1 ? seen.allocation : seen.data_access);
    for (std::size_t i = 1; i <= total; ++i) {
      marlin::host::fault_plan plan;
      (kind == 0 ? plan.fail_creation
                 : (kind == 1 ? plan.fail_allocation : plan.fail_data_access)) = i;
      marlin::host::set_faults(plan);
      {
        outcome o = call(name, in, nlhs);
        marlin::host::clear_faults();
        into.insert(o.result.ok ? std::string("ok") : o.result.message);
      }
      EXPECT_EQ(marlin::host::live_arrays(), arrays) << "kind " << kind << " attempt " << i;
      EXPECT_EQ(marlin::host::live_blocks(), blocks) << "kind " << kind << " attempt " << i;
    }
  }
  return seen;
}

// With a host that ends failed creations and allocations by its own error:
// every such failure ends the call with it.
inline void expect_host_errors_pass_through(const std::string& name,
                                            const std::vector<const mxArray*>& in, int nlhs = 1) {
  marlin::host::clear_faults();
  { call(name, in, nlhs); }
  const marlin::host::attempt_counts n = marlin::host::attempts();
  for (int kind = 0; kind < 2; ++kind) {
    const std::size_t total = kind == 0 ? n.creations : n.allocations;
    for (std::size_t i = 1; i <= total; ++i) {
      marlin::host::fault_plan plan;
      (kind == 0 ? plan.fail_creation : plan.fail_allocation) = i;
      plan.by_error = true;
      marlin::host::set_faults(plan);
      EXPECT_EQ(message_of(name, in, nlhs), "Out of memory.")
          << "kind " << kind << " attempt " << i;
      marlin::host::clear_faults();
    }
  }
}

// Checks the host is left as it was found.
class HostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    marlin::host::clear_faults();
    marlin::host::set_block_limit(limit_);
    EXPECT_EQ(marlin::host::live_arrays(), arrays_);
    EXPECT_EQ(marlin::host::live_blocks(), blocks_);
  }
  std::size_t arrays_ = marlin::host::live_arrays();
  std::size_t blocks_ = marlin::host::live_blocks();
  std::size_t limit_ = marlin::host::block_limit();
};

}  // namespace marlin::test
