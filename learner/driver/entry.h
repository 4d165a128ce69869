#ifndef MARLIN_DRIVER_ENTRY_H
#define MARLIN_DRIVER_ENTRY_H

#include <ios>
#include <string>

#include "common/bounded_input.h"
#include "driver/input_state.h"

namespace marlin {

// The whole program: command line, reading, defaults, experiment. Returns
// the exit status.
int marlin_main(int argc, char** argv);

// Standard input goes by this name; the result files are named after it.
inline constexpr const char* stdin_input_name = "marlin";

// Opens a named input, or prints the line a run ends with and returns false.
bool open_input_file(const std::string& path, std::ifstream& file);

// Example sets may have any dimension up to free_dimension; above it, at
// most values_per_position times the number of attribute values the set
// stores (every larger one is refused as a reading error), so that memory
// stays proportional to the data given.
constexpr int free_dimension = 1 << 20;
constexpr long long values_per_position = 4;

// The usage text (15 lines).
void print_usage();

// Told by read_input where the sections begin; the check mode uses it to
// name lines. A run passes none.
class input_observer {
 public:
  virtual ~input_observer() = default;
  // Just after an "@" word has been read, known heading or not.
  virtual void heading(const std::string& word) = 0;
  // Just after the section that `word` opened has been read.
  virtual void section_read(const std::string& word) = 0;
  // Before an example set without a heading.
  virtual void headless_examples() = 0;
};

// Reads one input stream to its end into `state`, section by section. The
// input name becomes the file name of every example set read from it.
// Throws the reading exceptions; whatever was created stays in `state`.
void read_input(std::istream& in, const std::string& name, input_state& state,
                input_observer* observer = nullptr);

// Reads one input as every run does: through `view`, a bounded_input over
// it, so that an overlong word ends the reading with its own message.
void read_through(bounded_input& view, std::ios::iostate exceptions, const std::string& name,
                  input_state& state, input_observer* observer = nullptr);

// After all inputs: throws read_exception for a set whose dimension is not
// backed by the values it stores (see free_dimension); the training set is
// looked at first, then the test sets newest first.
void check_dimension(const example_set& set);
void check_dimensions(const input_state& state);

// What the first arguments ask for, and where the input names start.
// "--threads N" may come before or after "--check"/"--report"; it wins over
// the environment variable MARLIN_THREADS (`threads_env`, null when unset
// or empty). `error` holds the message for a count that is no whole number
// >= 0 (then the run ends with status 1).
enum class run_mode { run, report, check };
struct command_line {
  run_mode mode = run_mode::run;
  int first_input = 1;
  int threads = 1;
  std::string error;
};
command_line parse_command_line(int argc, char** argv, const char* threads_env = nullptr);

// The steps after reading: returns 1 when there is no training set of at
// least two examples, else fills in default parameters and kernel and
// returns 0.
int complete_input(input_state& state);

}  // namespace marlin

#endif
