#ifndef MARLIN_DRIVER_COMMAND_LINE_H
#define MARLIN_DRIVER_COMMAND_LINE_H

#include <string>
#include <vector>

namespace marlin {

// What the command line asks for. Options may stand anywhere before "--",
// in any order; every other argument, and every one after "--", is an
// input name ("-" for standard input). "--threads N" wins over the
// environment variable MARLIN_THREADS (`threads_env`, null when unset or
// empty); given twice, the last count counts. `error` holds the first
// refusal: an unknown option, --check with --report, or a count that is no
// whole number from 0 to max_threads. Help and version win over an error,
// so that they answer whatever else the line holds.
enum class run_mode { run, report, check };
struct command_line {
  run_mode mode = run_mode::run;
  bool help = false;
  bool version = false;
  int threads = 1;
  // --shard I/N (shards 0: none); --merge: the inputs are shard files.
  int shard = 0;
  int shards = 0;
  bool merge = false;
  // In order; never empty: standard input when no name is given.
  std::vector<std::string> inputs;
  std::string error;
};
command_line parse_command_line(int argc, char** argv, const char* threads_env = nullptr);

// The usage text: the 15 lines it always had, then the options and the
// environment variable.
void print_usage();

void print_version();

}  // namespace marlin

#endif
