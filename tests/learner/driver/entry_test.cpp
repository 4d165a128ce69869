// The program as a whole, called as main calls it: what reaches the console
// and the exit status.

#include "driver/entry.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bounded_input.h"
#include "learner/support/console_capture.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

// A stream buffer whose reading fails with an exception that is no reading
// error of the learner, as exhausted memory would.
class failing_buffer : public std::streambuf {
 protected:
  // An istream catches what its buffer throws and sets badbit; it passes the exception on only if
  // badbit is in its exception mask. The two tests below take one case each.
  int_type underflow() override { throw std::runtime_error("device gone"); }
};

TEST(MarlinMain, ForeignExceptionWhileReadingEndsWithItsOwnLine) {
  failing_buffer failing;
  std::streambuf* old_in = std::cin.rdbuf(&failing);
  const std::ios::iostate old_mask = std::cin.exceptions();
  // With badbit in the mask the runtime_error itself leaves the stream, so marlin_main() meets an
  // exception that is not one of the learner's own.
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
  // std::cin outlives the test, so its mask, state and buffer all go back before failing is
  // destroyed; later reads would otherwise go through a dead buffer.
  std::cin.exceptions(old_mask);
  std::cin.clear();
  std::cin.rdbuf(old_in);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text,
            "Reading from STDIN\n"
            "*** Program ended because of unknown error while reading input\n");
}

// The first 15 lines of the usage are the usage of old, word for word.
const char* const old_usage =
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

struct main_outcome {
  int status = -1;
  std::string text;
};

main_outcome run_main(std::vector<std::string> args) {
  args.insert(args.begin(), "marlin");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  console_capture console;
  main_outcome got;
  got.status = marlin_main(static_cast<int>(args.size()), argv.data());
  got.text = console.text();
  return got;
}

// Wherever a help word stands before "--", and whatever else the line
// holds (a file that does not exist, an unknown option), the usage is
// printed and nothing is read.
TEST(MarlinMain, HelpWordsAnywhereBeforeTheEndOfOptionsPrintTheUsage) {
  const std::vector<std::vector<std::string>> lines = {
      {"-h"},
      {"-help"},
      {"--help"},
      {"--threads", "4", "-h"},
      {"--check", "--help"},
      {"missing.txt", "-h"},
      {"--thread", "4", "--help"},
      {"--version", "-h"},
  };
  std::string first_usage;
  for (const auto& line : lines) {
    std::string where;
    for (const std::string& a : line) where += " [" + a + "]";
    const main_outcome got = run_main(line);
    EXPECT_EQ(got.status, 0) << where;
    EXPECT_EQ(got.text.substr(0, std::string(old_usage).size()), old_usage) << where;
    if (first_usage.empty()) first_usage = got.text;
    EXPECT_EQ(got.text, first_usage) << where;
  }
  // Every option and the variable are listed after the old lines.
  const std::string added = first_usage.substr(std::string(old_usage).size());
  for (const char* word : {"--threads N", "--check", "--report", "--version", "-h, --help", "  -- ",
                           "MARLIN_THREADS"}) {
    EXPECT_NE(added.find(word), std::string::npos) << word;
  }
}

struct refusal_case {
  std::vector<std::string> args;
  const char* line;
};

// A refused command line ends the run before anything is read: no
// "Reading from STDIN", no "Could not read file".
TEST(MarlinMain, ARefusedCommandLineEndsBeforeReading) {
  const std::vector<refusal_case> cases = {
      {{"--thread", "4", "a.train"}, "*** ERROR: Unknown option \"--thread\" - see marlin --help"},
      {{"a.train", "--verbose"}, "*** ERROR: Unknown option \"--verbose\" - see marlin --help"},
      {{"-x"}, "*** ERROR: Unknown option \"-x\" - see marlin --help"},
      {{"--check", "--report"},
       "*** ERROR: --check and --report cannot be given together - see marlin --help"},
      {{"--threads", "many"},
       "*** ERROR: --threads needs a whole number of threads from 0 (every core) to 1024, not "
       "\"many\""},
  };
  for (const refusal_case& c : cases) {
    const main_outcome got = run_main(c.args);
    EXPECT_EQ(got.status, 1) << c.line;
    EXPECT_EQ(got.text, std::string(c.line) + "\n");
  }
}

TEST(MarlinMain, VersionAfterOtherOptions) {
  for (const auto& line : std::vector<std::vector<std::string>>{
           {"--version"}, {"--threads", "4", "--version"}, {"--report", "--version", "x"}}) {
    const main_outcome got = run_main(line);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.text.rfind("marlin ", 0), 0u) << got.text;
    EXPECT_EQ(got.text.find('\n'), got.text.size() - 1) << "one line: " << got.text;
  }
}

}  // namespace

namespace {

// A word of more than 16 MiB characters ends reading with its own message,
// wherever it stands: read by the example reader, by a section reader, or
// as the whole input (a device of zeros).
TEST(MarlinMain, RefusesAWordLongerThanTheBound) {
  // One character over the bound, 16777216 + 1, is the shortest word that must be refused.
  const std::string word(bounded_input::default_max_word + 1, 'x');
  // The last input is built with a count because a literal would end at its first NUL. Its zeros
  // have to count as word characters, not as white space or as the end of the input.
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
    // source is destroyed at the end of this round, so std::cin must let go of it first.
    std::cin.rdbuf(old_in);
    EXPECT_EQ(status, 1);
    // The message is searched for, not compared with the whole text, since other lines may stand
    // around it. A failure shows just the first 200 characters to stay readable.
    EXPECT_NE(text.find("*** Error while reading input: Word longer than 16777216 characters - "
                        "could not read input\n"),
              std::string::npos)
        << text.substr(0, 200);
  }
}

}  // namespace

}  // namespace marlin
