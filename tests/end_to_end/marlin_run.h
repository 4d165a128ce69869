#ifndef MARLIN_TESTS_END_TO_END_MARLIN_RUN_H
#define MARLIN_TESTS_END_TO_END_MARLIN_RUN_H

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// A file given to marlin, or one it must leave behind (exact text).
// A scratch folder that removes itself, for a test that runs marlin in it
// and reads what the run wrote.
class run_folder {
 public:
  run_folder();
  ~run_folder();
  run_folder(const run_folder&) = delete;
  run_folder& operator=(const run_folder&) = delete;
  std::string path() const { return root_.string(); }
  std::filesystem::path file(const std::string& name) const { return root_ / name; }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path root_;
};

struct text_file {
  std::string name;
  std::string text;
};

// The permission bits of a file: set on a given file before the run, or
// expected of a file after it.
struct file_mode {
  std::string name;
  unsigned mode = 0;
};

enum class output_match {
  exact,           // standard output equals expected_output
  lines_in_order,  // every line of expected_output appears, whole and in order
};

// One run of marlin in a fresh working directory. Adding a case is one row
// of a table; designated initializers keep rows readable.
struct marlin_case {
  std::string name = {};  // letters, digits and underscores
  std::vector<std::string> args = {};
  std::vector<text_file> files = {};
  std::string standard_input = {};
  std::string expected_output = {};
  int expected_status = 0;
  output_match match = output_match::exact;
  // Whole lines that must not appear in the output.
  std::vector<std::string> absent_lines = {};
  std::vector<text_file> expected_files = {};
  // Files the run must create, whatever their content.
  std::vector<std::string> created_files = {};
  std::vector<std::string> absent_files = {};
  // The umask the run inherits; negative: the test's own.
  int umask = -1;
  std::vector<file_mode> given_modes = {};
  std::vector<file_mode> expected_modes = {};
};

struct marlin_outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string output;
  std::string errors;
};

// Runs the marlin binary in `work_dir` with the given arguments and input.
marlin_outcome run_marlin(const std::string& work_dir, const std::vector<std::string>& args,
                          const std::string& standard_input);

// Runs `marlin --check` with the arguments, files and input of a run that
// succeeded in `run_dir`, in a fresh directory, and compares: the check
// must pass, print no error, write no file, and report for the training
// set and every prediction set the sizes the run wrote into its ".svm" and
// ".pred" files; the sizes of the test sets are compared with what
// `marlin --report` counts. Empty when all agree, else the disagreement.
std::string check_disagrees_with_run(const std::string& run_dir, const std::vector<text_file>& files,
                                     const std::vector<std::string>& args,
                                     const std::string& standard_input);

// Empty when every line of `expected` occurs in `output` in order, else the
// first line that is missing.
std::string first_missing_line(const std::string& output, const std::string& expected);

// Whole-program check of one case; instantiate it with a table:
//   INSTANTIATE_TEST_SUITE_P(Name, marlin_run, ::testing::ValuesIn(table), case_name);
class marlin_run : public ::testing::TestWithParam<marlin_case> {};

std::string case_name(const ::testing::TestParamInfo<marlin_case>& info);

// Keeps gtest from dumping the raw bytes of a case on failure.
void PrintTo(const marlin_case& c, std::ostream* out);

#endif
