#pragma once
// Calling the numeric modules through the stand-in host, and running a call
// again with each host creation, allocation and data access failing in turn.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "extensions/support/host_arrays.h"
#include "host/module_loader.h"

namespace marlin::test::numeric {

inline marlin::host::module& module_named(const std::string& name) {
  static std::map<std::string, std::unique_ptr<marlin::host::module>> modules;
  auto& m = modules[name];
  if (!m)
    m = std::make_unique<marlin::host::module>(std::string(MARLIN_MODULE_DIR) + "/" + name + ".so");
  return *m;
}

struct outcome {
  marlin::host::call_result result;
  std::vector<array_ptr> out;
};

inline outcome run(const std::string& name, const std::vector<const mxArray*>& in, int nlhs) {
  outcome o;
  marlin::host::module& m = module_named(name);
  EXPECT_TRUE(m.loaded()) << m.error();
  if (!m.loaded()) return o;
  mxArray* out[4] = {nullptr, nullptr, nullptr, nullptr};
  o.result = marlin::host::host_call(m.entry(), nlhs, out, static_cast<int>(in.size()), in.data());
  EXPECT_EQ(o.result.input_destroys, 0u);
  for (mxArray* a : out) o.out.emplace_back(a);
  if (o.result.ok) {
    EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
  }
  return o;
}

// The message of a call expected to fail, "" when it succeeded.
inline std::string message_of(const std::string& name, const std::vector<const mxArray*>& in,
                              int nlhs) {
  outcome o = run(name, in, nlhs);
  if (o.result.ok) return "";
  for (const array_ptr& a : o.out) EXPECT_EQ(a, nullptr);
  return o.result.message;
}

// Every message seen while each creation, allocation and data access of a
// clean call fails in turn, by a null result and by a host error; "" stands
// for a call that still succeeded. Nothing may stay alive afterwards.
inline std::set<std::string> messages_under_faults(const std::string& name,
                                                   const std::vector<const mxArray*>& in,
                                                   int nlhs) {
  std::set<std::string> seen;
  marlin::host::clear_faults();
  const std::size_t arrays = marlin::host::live_arrays(), blocks = marlin::host::live_blocks();
  {
    outcome clean = run(name, in, nlhs);
    EXPECT_TRUE(clean.result.ok) << clean.result.message;
  }
  const marlin::host::attempt_counts n = marlin::host::attempts();
  for (int kind = 0; kind < 3; ++kind) {
    const std::size_t total =
        kind == 0 ? n.creations : (kind == 1 ? n.allocations : n.data_accesses);
    for (bool by_error : {false, true}) {
      if (by_error && kind == 2) continue;
      for (std::size_t i = 1; i <= total; ++i) {
        marlin::host::fault_plan plan;
        (kind == 0 ? plan.fail_creation
                   : (kind == 1 ? plan.fail_allocation : plan.fail_data_access)) = i;
        plan.by_error = by_error;
        marlin::host::set_faults(plan);
        {
          outcome o = run(name, in, nlhs);
          marlin::host::clear_faults();
          seen.insert(o.result.ok ? "" : o.result.message);
        }
        EXPECT_EQ(marlin::host::live_arrays(), arrays) << "kind " << kind << " attempt " << i;
        EXPECT_EQ(marlin::host::live_blocks(), blocks) << "kind " << kind << " attempt " << i;
      }
    }
  }
  return seen;
}

class NumericBinding : public ::testing::Test {
 protected:
  void SetUp() override { marlin::host::clear_warnings(); }
  void TearDown() override {
    marlin::host::clear_faults();
    EXPECT_EQ(marlin::host::live_arrays(), arrays_);
    EXPECT_EQ(marlin::host::live_blocks(), blocks_);
  }
  std::size_t arrays_ = marlin::host::live_arrays();
  std::size_t blocks_ = marlin::host::live_blocks();
};

inline const char* const bad_count = "Bad number of input/output arguments.";
inline const char* const no_output = "Error creating output argument.";
inline const char* const no_output_data = "Invalid data pointer in output argument.";
inline const char* const no_input_data = "Invalid data pointer in input argument.";
inline const char* const out_of_memory = "Out of memory.";

}  // namespace marlin::test::numeric
