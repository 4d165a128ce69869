#ifndef MARLIN_DRIVER_INPUT_CHECK_H
#define MARLIN_DRIVER_INPUT_CHECK_H

#include <cstddef>
#include <string>
#include <vector>

namespace marlin {

// marlin --check: reads the inputs named ("-" for standard input) exactly
// as a run reads them, trains nothing and writes no file. Prints the run's
// own messages, with the file and line of a reading error after it,
// warnings for input that reads but is likely wrong, and a summary of the
// run (with its `threads`). Returns 0 when the run would start.
int check_inputs(const std::vector<std::string>& inputs, int threads = 1);

// A line of an input held in memory: its number (from 1) and its text
// without the line end.
struct input_line {
  long number = 1;
  std::string text;
};

// The line of the last character read before `offset`, blanks and line ends
// passed over: the line a reader was on when it stopped there.
input_line line_before(const std::string& text, std::size_t offset);

// The line holding the character at `offset`.
input_line line_at(const std::string& text, std::size_t offset);

// True for a line whose fields, split at commas, semicolons or tabs, are
// two or more and hold a word that is no number: a column header.
bool looks_like_csv_header(const std::string& line);

}  // namespace marlin

#endif
