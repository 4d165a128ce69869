#ifndef MARLIN_DRIVER_INPUT_READER_H
#define MARLIN_DRIVER_INPUT_READER_H

#include <fstream>
#include <ios>
#include <string>
#include <vector>

#include "common/bounded_input.h"
#include "driver/input_state.h"

namespace marlin {

// Standard input goes by this name; the result files are named after it.
inline constexpr const char* stdin_input_name = "marlin";

// Opens a named input, or prints the line a run ends with and returns false.
bool open_input_file(const std::string& path, std::ifstream& file);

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

// Reads the inputs named ("-" for standard input) in order, then checks
// the sets as a whole. Every reading failure ends here with its message;
// returns 0 when all were read, else 1.
int read_all_inputs(const std::vector<std::string>& inputs, input_state& state);

// The steps after reading: returns 1 when there is no training set of at
// least two examples, else fills in default parameters and kernel and
// returns 0.
int complete_input(input_state& state);

}  // namespace marlin

#endif
