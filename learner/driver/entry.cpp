#include "driver/entry.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exceptions.h"
#include "common/thread_pool.h"
#include "driver/command_line.h"
#include "driver/experiment_runner.h"
#include "driver/input_check.h"
#include "driver/input_reader.h"
#include "driver/input_state.h"
#include "driver/study.h"
#include "kernels/kernel.h"

namespace marlin {

namespace {

// An error escaping the experiment still ends the run in order: with a
// line saying so, status 1 and every object freed.
int run_guarded(input_state& state, bool report) {
  try {
    return run_experiment(state, report);
  } catch (const general_exception& e) {
    console() << "*** Error during the experiment: " << e.message << std::endl;
  } catch (...) {
    console() << "*** Program ended because of unknown error during the experiment" << std::endl;
  }
  return 1;
}

// FNV-1a over the bytes of the named input files, in order: what ties the
// shards of a study to one input.
std::uint64_t input_digest(const std::vector<std::string>& names) {
  std::uint64_t h = 14695981039346656037ull;
  for (const std::string& name : names) {
    std::ifstream in(name, std::ios::binary);
    for (char c; in.get(c);) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ 0xffu) * 1099511628211ull;
  }
  return h;
}

int run(const command_line& command) {
  input_state state;
  state.shard = command.shard;
  state.shards = command.shards;
  if (command.shards > 0) state.input_digest = input_digest(command.inputs);
  int status = read_all_inputs(command.inputs, state);
  if (status == 0) status = complete_input(state);
  if (status != 0) return status;
  // Made once for the run; with one thread it starts none.
  thread_pool pool(command.threads);
  state.pool = &pool;
  status = run_guarded(state, command.mode == run_mode::report);
  state.pool = nullptr;
  return status;
}

}  // namespace

int marlin_main(int argc, char** argv) {
  console().unsetf(std::ios::floatfield);
  console().precision(8);
  const command_line command = parse_command_line(argc, argv, std::getenv("MARLIN_THREADS"));
  if (command.help) {
    print_usage();
    return 0;
  }
  if (command.version) {
    print_version();
    return 0;
  }
  if (!command.error.empty()) {
    console() << command.error << std::endl;
    return 1;
  }
  if (command.merge) return merge_shards(command.inputs);
  if (command.mode == run_mode::check) return check_inputs(command.inputs, command.threads);
  return run(command);
}

}  // namespace marlin
