// marlin's whole input on arbitrary bytes: up to three inputs separated by a
// NUL byte, read section by section as the program reads its files. When a
// usable training set results, the experiment runs with a small iteration
// limit and a small cache. A run writes its result files into the working
// directory: start the target in a scratch folder (scripts/fuzz does).

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "driver/experiment_runner.h"
#include "driver/input_reader.h"
#include "driver/parameter_reader.h"
#include "parameters/parameter_set.h"
#include "fuzz_support.h"

using namespace marlin;

namespace {

std::vector<std::string> split_inputs(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> inputs(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && inputs.size() < 3) {
      inputs.emplace_back();
      continue;
    }
    inputs.back().push_back(static_cast<char>(data[i]));
  }
  return inputs;
}

// Keeps a run short whatever the input asks for; the reading is what is
// fuzzed, the training only has to end without a fault.
void bound_run(parameter_set& p) {
  if (p.max_iterations > 200) p.max_iterations = 200;
  if (p.kernel_cache > 4) p.kernel_cache = 4;
  if (p.cross_validation > 5) p.cross_validation = 5;
  if (p.search_stop == 0 || p.search_stop > 5) p.search_stop = 5;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  marlin::fuzz::quiet_console quiet;
  const std::vector<std::string> inputs = split_inputs(data, size);

  input_state state;
  bool read = true;
  try {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::istringstream in(inputs[i]);
      read_input(in, "in" + std::to_string(i), state);
    }
  } catch (const general_exception&) {
    read = false;
  }
  if (read && complete_input(state) == 0) {
    bound_run(*state.parameters);
    try {
      run_experiment(state);
    } catch (const general_exception&) {
    }
  }
  return 0;
}
