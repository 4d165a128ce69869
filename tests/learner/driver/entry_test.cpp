#include "driver/entry.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bounded_input.h"
#include "common/exceptions.h"
#include "common/thread_pool.h"
#include "driver/input_state.h"
#include "driver/parameter_reader.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "learner/support/console_capture.h"
#include "learner/support/expect_throw_message.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

void read_text(const std::string& text, const std::string& name, input_state& state) {
  std::istringstream in(text);
  read_input(in, name, state);
}

std::string format_text(const example_format& f) {
  std::ostringstream out;
  out << f;
  return out.str();
}

TEST(ReadInput, FirstSetTrainsAndTestSetsRunNewestFirst) {
  input_state state;
  console_capture console;
  read_text("@examples\n1 1 2\n-1 3 4\n@examples\n1 5 6\n", "first", state);
  read_text("@examples\n1 7 8\n1 9 9\n-1 1 1\n", "second", state);
  read_text("@examples\n-1 2 2\n1 3 3\n-1 4 4\n1 5 5\n", "third", state);
  ASSERT_NE(state.training_set, nullptr);
  EXPECT_EQ(state.training_set->size(), 2);
  EXPECT_EQ(state.training_set->get_filename(), "first");
  ASSERT_EQ(state.test_sets.size(), 3u);
  const std::vector<std::pair<int, std::string>> expected = {
      {4, "third"}, {3, "second"}, {1, "first"}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(state.test_sets[k]->size(), expected[k].first) << k;
    EXPECT_EQ(state.test_sets[k]->get_filename(), expected[k].second) << k;
  }
  EXPECT_EQ(console.text(), "");
}

TEST(ReadInput, HeadlessBodyPrintsItsSummaryLine) {
  input_state state;
  console_capture console;
  read_text("1 0.5 0 2\n-1 1 1 1\n", "train", state);
  EXPECT_EQ(console.text(), "   read 2 examples, format yx, dimension = 3.\n");
  ASSERT_NE(state.training_set, nullptr);
  EXPECT_EQ(state.training_set->get_filename(), "train");
}

TEST(ReadInput, UnknownAtWordIsSkippedAndWhatFollowsIsAHeadlessBody) {
  input_state state;
  console_capture console;
  read_text("# a comment @parameters\n@comment\n1 2\n-1 3\n", "in", state);
  EXPECT_EQ(console.text(), "   read 2 examples, format yx, dimension = 1.\n");
  EXPECT_EQ(state.parameters, nullptr);
  ASSERT_NE(state.training_set, nullptr);
  EXPECT_EQ(state.training_set->size(), 2);
}

TEST(ReadInput, ParametersGiveTheirFormatOnlyToLaterSets) {
  input_state state;
  console_capture console;
  read_text("@examples\n1 2\n-1 3\n@parameters\nformat xy\n@examples\n2 1\n3 -1\n", "in", state);
  ASSERT_NE(state.training_set, nullptr);
  ASSERT_EQ(state.test_sets.size(), 1u);
  EXPECT_EQ(format_text(state.training_set->get_format()), "yx");
  EXPECT_EQ(format_text(state.test_sets[0]->get_format()), "xy");
  EXPECT_EQ(state.test_sets[0]->get_y(0), 1.0);
  EXPECT_EQ(state.test_sets[0]->get_y(1), -1.0);
}

struct repeat_case {
  const char* first;
  const char* second;
  const char* message;
};

TEST(ReadInput, RepeatedSectionsAreRejectedAlsoAcrossInputs) {
  const std::vector<repeat_case> cases = {
      {"@parameters\nC 1\n@parameters\n", "", "*** ERROR: Parameters multiply defined\n"},
      {"@parameters\nC 1\n", "@parameters\nC 2\n", "*** ERROR: Parameters multiply defined\n"},
      {"@kernel\ntype dot\n@kernel\n", "", "*** ERROR: Kernel multiply defined\n"},
      {"@kernel\n", "\n@kernel\ntype radial\ngamma 1\n", "*** ERROR: Kernel multiply defined\n"},
  };
  for (const repeat_case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.second);
    input_state state;
    console_capture console;
    EXPECT_THROW_MESSAGE(read_text(c.first, "a", state);
                         read_text(c.second, "b", state), input_exception, "");
    EXPECT_EQ(console.text(), c.message);
  }
}

struct kernel_case {
  const char* text;
  int is_linear;
  const char* definition;
};

TEST(ReadInput, KernelSectionSetsKernelAndLinearity) {
  const std::vector<kernel_case> cases = {
      {"@kernel\ntype dot\n", 1, "type dot\n"},
      {"@kernel", 1, "type dot\n"},
      {"@kernel\n# comment\n\ntype\nradial\ngamma 0.5\n", 0, nullptr},
      {"@kernel\ntype lin_dot\n", 0, nullptr},
  };
  for (const kernel_case& c : cases) {
    SCOPED_TRACE(c.text);
    input_state state;
    console_capture console;
    read_text(c.text, "k", state);
    ASSERT_NE(state.the_kernel, nullptr);
    EXPECT_EQ(state.is_linear, c.is_linear);
    if (c.definition != nullptr) {
      std::ostringstream out;
      out << *state.the_kernel;
      EXPECT_EQ(out.str(), c.definition);
    }
  }
}

TEST(ReadInput, FailedKernelDefinitionLeavesNoKernelBehind) {
  input_state state;
  console_capture console;
  EXPECT_THROW(read_text("@kernel\ntype Dot\n", "k", state), read_exception);
  EXPECT_EQ(state.the_kernel, nullptr);
  EXPECT_THROW(read_text("@kernel\ntype polynomial\n", "k", state), read_exception);
  EXPECT_EQ(state.the_kernel, nullptr);
}

struct completion_case {
  const char* text;
  int status;
  int is_pattern;
  int scale_y;
  int is_linear;
};

TEST(CompleteInput, DefaultsFollowTheTrainingSet) {
  const std::vector<completion_case> cases = {
      {"", 1, 0, 0, 0},
      {"@parameters\nC 1\n", 1, 0, 0, 0},
      {"@examples\n1 2\n", 1, 0, 0, 0},
      // Default parameters: targets all +1/-1 make a classification.
      {"@examples\n1 2\n-1 3\n", 0, 1, 0, 1},
      {"@examples\n1 2\n2 3\n", 0, 0, 1, 1},
      {"@examples\n1 2\n0 3\n", 0, 0, 1, 1},
      // Given parameters decide for themselves.
      {"@parameters\nC 1\n@examples\n1 2\n-1 3\n", 0, 0, 1, 1},
      {"@parameters\npattern\n@examples\n1 2\n-1 3\n", 0, 1, 0, 1},
      {"@kernel\ntype radial\ngamma 1\n@examples\n1 2\n-1 3\n", 0, 1, 0, 0},
      {"@kernel\ntype dot\n@parameters\nregression\n@examples\n1 2\n-1 3\n", 0, 0, 1, 1},
  };
  for (const completion_case& c : cases) {
    SCOPED_TRACE(c.text);
    input_state state;
    console_capture console;
    read_text(c.text, "t", state);
    const bool had_parameters = state.parameters != nullptr;
    ASSERT_EQ(complete_input(state), c.status);
    if (c.status != 0) {
      EXPECT_EQ(state.parameters != nullptr, had_parameters) << "nothing is defaulted";
      continue;
    }
    ASSERT_NE(state.parameters, nullptr);
    ASSERT_NE(state.the_kernel, nullptr);
    EXPECT_EQ(state.parameters->is_pattern, c.is_pattern);
    EXPECT_EQ(state.parameters->scale_y, c.scale_y);
    EXPECT_EQ(state.parameters->is_linear, c.is_linear);
  }
}

TEST(CompleteInput, MissingKernelBecomesThePlainDotKernel) {
  input_state state;
  console_capture console;
  read_text("@examples\n1 2\n-1 3\n", "t", state);
  ASSERT_EQ(complete_input(state), 0);
  ASSERT_NE(state.the_kernel, nullptr);
  std::ostringstream out;
  out << *state.the_kernel;
  EXPECT_EQ(out.str(), "type dot\n");
}

// A stream buffer whose reading fails with an exception that is no reading
// error of the learner, as exhausted memory would.
class failing_buffer : public std::streambuf {
 protected:
  int_type underflow() override { throw std::runtime_error("device gone"); }
};

TEST(ReadInput, BrokenStreamIsAnErrorNotAnEndOfInput) {
  failing_buffer failing;
  std::istream in(&failing);
  input_state state;
  EXPECT_THROW_MESSAGE(read_input(in, "broken", state), read_exception,
                       "Error while reading from stream");
}

TEST(MarlinMain, ForeignExceptionWhileReadingEndsWithItsOwnLine) {
  failing_buffer failing;
  std::streambuf* old_in = std::cin.rdbuf(&failing);
  const std::ios::iostate old_mask = std::cin.exceptions();
  std::cin.exceptions(std::ios::badbit);
  int status = 0;
  std::string text;
  {
    console_capture console;
    char arg0[] = "marlin";
    char* argv[] = {arg0, nullptr};
    status = marlin_main(1, argv);
    text = console.text();
  }
  std::cin.exceptions(old_mask);
  std::cin.clear();
  std::cin.rdbuf(old_in);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text,
            "Reading from STDIN\n"
            "*** Program ended because of unknown error while reading input\n");
}

TEST(MarlinMain, HelpWordsPrintTheUsageText) {
  const char* const usage =
      "\n"
      "marlin: train a svm from the given parameters and examples.\n"
      "\n"
      "usage: marlin\n"
      "       marlin <FILE>\n"
      "       marlin <FILE1> <FILE2> ...\n"
      "\n"
      "The input has to consist of:\n"
      "- the svm parameters\n"
      "- the kernel definition\n"
      "- the training set\n"
      "- one or more test sets (optional)\n"
      "\n"
      "See the documentation for the input format. The first example set to be entered is "
      "considered to be the training set, all others are test sets. Each input file can consist "
      "of one or more definitions. If no input file is specified, the input is read from "
      "<stdin>.\n"
      "\n";
  for (const char* word : {"-h", "-help", "--help"}) {
    console_capture console;
    char arg0[] = "marlin";
    std::string arg1 = word;
    char* argv[] = {arg0, arg1.data(), nullptr};
    EXPECT_EQ(marlin_main(2, argv), 0) << word;
    EXPECT_EQ(console.text(), usage) << word;
  }
}

}  // namespace

namespace {

// A word of more than 16 MiB characters ends reading with its own message,
// wherever it stands: read by the example reader, by a section reader, or
// as the whole input (a device of zeros).
TEST(MarlinMain, RefusesAWordLongerThanTheBound) {
  const std::string word(bounded_input::default_max_word + 1, 'x');
  const std::string inputs[] = {
      word,
      "@examples\n1 2\n-1 " + word + "\n",
      "@parameters\npattern\n# " + word + "\n",
      std::string(bounded_input::default_max_word + 1, '\0'),
  };
  for (const std::string& input : inputs) {
    std::stringbuf source(input);
    std::streambuf* old_in = std::cin.rdbuf(&source);
    int status = 0;
    std::string text;
    {
      console_capture console;
      char arg0[] = "marlin";
      char* argv[] = {arg0, nullptr};
      status = marlin_main(1, argv);
      text = console.text();
    }
    std::cin.clear();
    std::cin.rdbuf(old_in);
    EXPECT_EQ(status, 1);
    EXPECT_NE(text.find("*** Error while reading input: Word longer than 16777216 characters - "
                        "could not read input\n"),
              std::string::npos)
        << text.substr(0, 200);
  }
}

}  // namespace

namespace {

struct command_case {
  std::vector<std::string> args;  // after the program name
  const char* env;                // MARLIN_THREADS, null when unset
  run_mode mode;
  int first_input;
  int threads;                    // -1: every usable core
  bool refused;
};

TEST(ParseCommandLine, ThreadCountsFromTheOptionOrTheEnvironment) {
  const int cores = usable_cores();
  const std::vector<command_case> cases = {
      {{"in.txt"}, nullptr, run_mode::run, 1, 1, false},
      {{"in.txt"}, "", run_mode::run, 1, 1, false},
      {{"in.txt"}, "3", run_mode::run, 1, 3, false},
      {{"in.txt"}, "0", run_mode::run, 1, -1, false},
      {{"--threads", "2", "in.txt"}, nullptr, run_mode::run, 3, 2, false},
      {{"--threads", "0", "in.txt"}, nullptr, run_mode::run, 3, -1, false},
      // The option wins, even over a variable that would be refused.
      {{"--threads", "2", "in.txt"}, "5", run_mode::run, 3, 2, false},
      {{"--threads", "2", "in.txt"}, "many", run_mode::run, 3, 2, false},
      {{"--check", "--threads", "4", "a", "b"}, nullptr, run_mode::check, 4, 4, false},
      {{"--threads", "4", "--report", "a"}, nullptr, run_mode::report, 4, 4, false},
      // Later words are file names, as before.
      {{"a", "--threads", "4"}, nullptr, run_mode::run, 1, 1, false},
      {{"--check", "--report"}, nullptr, run_mode::check, 2, 1, false},
      {{"--threads", "1", "--threads", "3", "a"}, nullptr, run_mode::run, 5, 3, false},
      // Refused: no whole number from 0 to max_threads.
      {{"--threads", "-1", "a"}, nullptr, run_mode::run, 3, 1, true},
      {{"--threads", "2.5", "a"}, nullptr, run_mode::run, 3, 1, true},
      {{"--threads", "+2", "a"}, nullptr, run_mode::run, 3, 1, true},
      {{"--threads", " 2", "a"}, nullptr, run_mode::run, 3, 1, true},
      {{"--threads", "2x", "a"}, nullptr, run_mode::run, 3, 1, true},
      {{"--threads", "99999999999", "a"}, nullptr, run_mode::run, 3, 1, true},
      {{"--threads", "1025", "a"}, nullptr, run_mode::run, 3, 1, true},
      {{"--threads"}, nullptr, run_mode::run, 2, 1, true},
      {{"a"}, "four", run_mode::run, 1, 1, true},
      {{"a"}, "-2", run_mode::run, 1, 1, true},
  };
  for (const command_case& c : cases) {
    std::vector<std::string> words = {"marlin"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const command_line got =
        parse_command_line(static_cast<int>(words.size()), argv.data(), c.env);
    std::string where = "args:";
    for (const std::string& a : c.args) where += " [" + a + "]";
    where += c.env ? std::string(" env [") + c.env + "]" : std::string(" no env");
    EXPECT_EQ(got.mode, c.mode) << where;
    EXPECT_EQ(got.first_input, c.first_input) << where;
    EXPECT_EQ(got.threads, c.threads < 0 ? cores : c.threads) << where;
    EXPECT_EQ(!got.error.empty(), c.refused) << where << ": " << got.error;
  }
}

TEST(ParseCommandLine, RefusalNamesWhereTheCountCameFromAndTheText) {
  std::string words[] = {"marlin", "--threads", "x2", "a"};
  char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), nullptr};
  EXPECT_EQ(parse_command_line(4, argv, nullptr).error,
            "*** ERROR: --threads needs a whole number of threads from 0 (every core) to 1024, "
            "not \"x2\"");
  EXPECT_EQ(parse_command_line(2, argv + 2, "1.0").error,
            "*** ERROR: MARLIN_THREADS needs a whole number of threads from 0 (every core) to "
            "1024, not \"1.0\"");
}

}  // namespace

}  // namespace marlin
