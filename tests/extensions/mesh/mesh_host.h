#pragma once
// Calling the mesh modules through the stand-in host: outputs owned by the
// test, host cells to and from rows of doubles, and a sweep that fails each
// creation, allocation and data access of a call in turn.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "extensions/support/host_arrays.h"
#include "host/module_loader.h"

namespace marlin::test {

inline host::module& mesh_module(const std::string& name) {
  static std::map<std::string, std::unique_ptr<host::module>> loaded;
  auto& m = loaded[name];
  if (!m) m = std::make_unique<host::module>(std::string(MARLIN_MODULE_DIR) + "/" + name + ".so");
  return *m;
}

struct outcome {
  host::call_result result;
  std::vector<array_ptr> out;
  const mxArray* at(std::size_t i) const { return i < out.size() ? out[i].get() : nullptr; }
};

inline outcome call_module(const std::string& name, int nlhs,
                           const std::vector<const mxArray*>& in) {
  host::module& m = mesh_module(name);
  EXPECT_TRUE(m.loaded()) << m.error();
  outcome o;
  mxArray* out[4] = {nullptr, nullptr, nullptr, nullptr};
  o.result = host::host_call(m.entry(), nlhs, out, static_cast<int>(in.size()), in.data());
  EXPECT_EQ(o.result.input_destroys, 0u);
  EXPECT_EQ(o.result.leaked_arrays, 0u) << name;
  EXPECT_EQ(o.result.leaked_blocks, 0u) << name;
  for (mxArray* a : out) o.out.emplace_back(a);
  if (!o.result.ok) {
    for (mxArray* a : out) EXPECT_EQ(a, nullptr);
  }
  return o;
}

// The error message, "" when the call succeeded.
inline std::string message_of(const std::string& name, int nlhs,
                              const std::vector<const mxArray*>& in) {
  const outcome o = call_module(name, nlhs, in);
  return o.result.ok ? "" : o.result.message;
}

// A rows x cols cell array; element i gets a 1 x n double row of items[i]
// (no element where `unset` says so).
inline array_ptr make_cells(mwSize rows, mwSize cols, const std::vector<std::vector<double>>& items,
                            const std::set<std::size_t>& unset = {}) {
  mxArray* c = mxCreateCellMatrix(rows, cols);
  for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(rows * cols); ++i) {
    if (unset.count(i)) continue;
    array_ptr row = make_array(mxDOUBLE_CLASS, {1, static_cast<mwSize>(items[i].size())}, items[i]);
    mxSetCell(c, static_cast<mwIndex>(i), row.release());
  }
  return array_ptr{c};
}

// The elements of a cell array as rows of doubles.
inline std::vector<std::vector<double>> cell_values(const mxArray* c) {
  std::vector<std::vector<double>> out;
  for (std::size_t i = 0; i < mxGetNumberOfElements(c); ++i) {
    const mxArray* e = mxGetCell(c, static_cast<mwIndex>(i));
    out.push_back(e == nullptr ? std::vector<double>{} : values_of(e));
  }
  return out;
}

// Runs `call` once untouched, then with each of its creations, allocations
// and data accesses failing in turn (returning null, and ending in the host's
// own error). Every failed run must end in an error without a leak; returns
// the messages of the null-returning runs.
inline std::set<std::string> fault_messages(const std::function<host::call_result()>& call) {
  std::set<std::string> messages;
  host::clear_faults();
  const std::size_t arrays = host::live_arrays(), blocks = host::live_blocks();
  EXPECT_TRUE(call().ok);
  const host::attempt_counts n = host::attempts();
  for (int by_error = 0; by_error < 2; ++by_error)
    for (int kind = 0; kind < 3; ++kind) {
      const std::size_t count = kind == 0   ? n.creations
                                : kind == 1 ? n.allocations
                                            : n.data_accesses;
      for (std::size_t k = 1; k <= count; ++k) {
        host::fault_plan plan;
        plan.by_error = by_error == 1;
        (kind == 0   ? plan.fail_creation
         : kind == 1 ? plan.fail_allocation
                     : plan.fail_data_access) = k;
        host::set_faults(plan);
        const host::call_result r = call();
        host::clear_faults();
        EXPECT_FALSE(r.ok) << "kind " << kind << " attempt " << k;
        EXPECT_EQ(host::live_arrays(), arrays);
        EXPECT_EQ(host::live_blocks(), blocks);
        if (plan.by_error && kind != 2) {
          EXPECT_EQ(r.message, "Out of memory.");
        } else {
          messages.insert(r.message);
        }
      }
    }
  return messages;
}

}  // namespace marlin::test
