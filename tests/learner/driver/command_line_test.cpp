// The command line by convention: options anywhere before "--", in any
// order, and every other word an input name.

#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/thread_pool.h"

namespace marlin {

namespace {

// Calls the parser as main would, with args holding the words after the program name. A null env
// stands for an unset variable, which is not the same input as an empty one.
command_line parse(std::vector<std::string> args, const char* env = nullptr) {
  // Has to come before the pointers are taken, since inserting moves the strings.
  args.insert(args.begin(), "marlin");
  std::vector<char*> argv;
  for (std::string& w : args) argv.push_back(w.data());
  // Closes argv with the null pointer that main's argv also ends in; argc comes from args and does
  // not count it.
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(args.size()), argv.data(), env);
}

// Builds the failure text that tells table rows apart. Brackets make empty words and blanks
// visible: the word " 2" shows as [ 2], and an empty variable as env [] rather than no env.
std::string shown(const std::vector<std::string>& args, const char* env) {
  std::string where = "args:";
  for (const std::string& a : args) where += " [" + a + "]";
  return where + (env ? std::string(" env [") + env + "]" : std::string(" no env"));
}

// One command line with its environment and the expected result. A refused row still states mode,
// inputs and threads, because parsing goes on after a bad count and leaves the count at 1.
struct command_case {
  std::vector<std::string> args;  // after the program name
  const char* env;                // MARLIN_THREADS, null when unset
  run_mode mode;
  std::vector<std::string> inputs;
  int threads;  // -1: every usable core
  bool refused;
};

// An empty variable counts as unset and gives one thread, while "0" asks for every usable core.
// The variable is judged when no option is given: "many" is refused alone but does no harm beside
// "--threads 2". In "--threads --check a" the word --check is used up as the count, so the mode
// stays run and "a" is still an input.
TEST(ParseCommandLine, ThreadCountsFromTheOptionOrTheEnvironment) {
  const int cores = usable_cores();
  const std::vector<command_case> cases = {
      {{"in.txt"}, nullptr, run_mode::run, {"in.txt"}, 1, false},
      {{"in.txt"}, "", run_mode::run, {"in.txt"}, 1, false},
      {{"in.txt"}, "3", run_mode::run, {"in.txt"}, 3, false},
      {{"in.txt"}, "0", run_mode::run, {"in.txt"}, -1, false},
      {{"--threads", "2", "in.txt"}, nullptr, run_mode::run, {"in.txt"}, 2, false},
      {{"--threads", "0", "in.txt"}, nullptr, run_mode::run, {"in.txt"}, -1, false},
      // The option wins, even over a variable that would be refused.
      {{"--threads", "2", "in.txt"}, "5", run_mode::run, {"in.txt"}, 2, false},
      {{"--threads", "2", "in.txt"}, "many", run_mode::run, {"in.txt"}, 2, false},
      {{"--check", "--threads", "4", "a", "b"}, nullptr, run_mode::check, {"a", "b"}, 4, false},
      {{"--threads", "4", "--report", "a"}, nullptr, run_mode::report, {"a"}, 4, false},
      // The last count given counts.
      {{"--threads", "1", "--threads", "3", "a"}, nullptr, run_mode::run, {"a"}, 3, false},
      // Refused: no whole number from 0 to max_threads.
      {{"--threads", "-1", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"--threads", "2.5", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"--threads", "+2", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"--threads", " 2", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"--threads", "2x", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"--threads", "99999999999", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"--threads", "1025", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"--threads"}, nullptr, run_mode::run, {"-"}, 1, true},
      // The count is the next word, whatever it looks like.
      {{"--threads", "--check", "a"}, nullptr, run_mode::run, {"a"}, 1, true},
      {{"a"}, "four", run_mode::run, {"a"}, 1, true},
      {{"a"}, "-2", run_mode::run, {"a"}, 1, true},
  };
  for (const command_case& c : cases) {
    const command_line got = parse(c.args, c.env);
    const std::string where = shown(c.args, c.env);
    EXPECT_EQ(got.mode, c.mode) << where;
    EXPECT_EQ(got.inputs, c.inputs) << where;
    // The number of cores differs between machines, so the table holds -1 and the real count is
    // put in here.
    EXPECT_EQ(got.threads, c.threads < 0 ? cores : c.threads) << where;
    // A refusal shows as a non-empty error; its wording is checked in the next test.
    EXPECT_EQ(!got.error.empty(), c.refused) << where << ": " << got.error;
  }
}

// The whole message is compared, so a change of wording or of the upper limit has to be made here
// too.
TEST(ParseCommandLine, RefusalNamesWhereTheCountCameFromAndTheText) {
  EXPECT_EQ(parse({"--threads", "x2", "a"}).error,
            "*** ERROR: --threads needs a whole number of threads from 0 (every core) to 1024, "
            "not \"x2\"");
  EXPECT_EQ(parse({"a"}, "1.0").error,
            "*** ERROR: MARLIN_THREADS needs a whole number of threads from 0 (every core) to "
            "1024, not \"1.0\"");
}

// The same options and names in other orders: one and the same command.
TEST(ParseCommandLine, OptionOrderDoesNotMatter) {
  // The last order also puts "--" before "b", which ends the options and is not itself an input
  // name.
  const std::vector<std::vector<std::string>> orders = {
      {"--report", "--threads", "3", "a", "b"},       {"--threads", "3", "--report", "a", "b"},
      {"a", "--threads", "3", "b", "--report"},       {"a", "b", "--report", "--threads", "3"},
      {"--report", "a", "--threads", "3", "--", "b"},
  };
  for (const auto& args : orders) {
    // The variable says 7 in each order, so a result of 3 also shows that the option wins wherever
    // it stands.
    const command_line got = parse(args, "7");
    const std::string where = shown(args, "7");
    EXPECT_EQ(got.mode, run_mode::report) << where;
    EXPECT_EQ(got.threads, 3) << where;
    EXPECT_EQ(got.inputs, (std::vector<std::string>{"a", "b"})) << where;
    EXPECT_EQ(got.error, "") << where;
    EXPECT_FALSE(got.help || got.version) << where;
  }
}

// A command line without environment and what its words must become; an empty error means the line
// is accepted.
struct words_case {
  std::vector<std::string> args;
  std::vector<std::string> inputs;
  bool help;
  bool version;
  std::string error;
};

// The first "--" is dropped and later words are names even if they look like options, so "-- -x
// --help -- -" gives four inputs, the second "--" among them. A lone "-" is a name, and it is also
// the input when no name is given. Option names are case-sensitive. An unknown option takes no
// value: after "--thread" the word "4" becomes an input. Help and version are flags of their own,
// so both can be set, and help is set even beside an error.
TEST(ParseCommandLine, WordsAfterTheEndOfOptionsAreInputNames) {
  // Messages are put together as unknown, the quoted word and hint; the conflict of --check and
  // --report ends in the same hint.
  const std::string unknown = "*** ERROR: Unknown option ";
  const std::string hint = " - see marlin --help";
  const std::vector<words_case> cases = {
      {{}, {"-"}, false, false, ""},
      {{"--"}, {"-"}, false, false, ""},
      {{"-"}, {"-"}, false, false, ""},
      {{"a", "-", "b"}, {"a", "-", "b"}, false, false, ""},
      {{"--", "-x", "--help", "--", "-"}, {"-x", "--help", "--", "-"}, false, false, ""},
      {{"--threads", "2", "--", "--threads"}, {"--threads"}, false, false, ""},
      {{""}, {""}, false, false, ""},
      {{"-h", "a"}, {"a"}, true, false, ""},
      {{"a", "-help"}, {"a"}, true, false, ""},
      {{"--version", "--help"}, {"-"}, true, true, ""},
      {{"--threads", "4", "--version"}, {"-"}, false, true, ""},
      // Unknown words beginning with "-" are refused, the first one named.
      {{"--thread", "4", "a.train"},
       {"4", "a.train"},
       false,
       false,
       unknown + "\"--thread\"" + hint},
      {{"a", "-x", "--y"}, {"a"}, false, false, unknown + "\"-x\"" + hint},
      {{"--Help"}, {"-"}, false, false, unknown + "\"--Help\"" + hint},
      {{"--check", "--report", "a"},
       {"a"},
       false,
       false,
       "*** ERROR: --check and --report cannot be given together" + hint},
      {{"--report", "--check"},
       {"-"},
       false,
       false,
       "*** ERROR: --check and --report cannot be given together" + hint},
      // Help is asked for whatever else the line holds.
      {{"--bogus", "-h"}, {"-"}, true, false, unknown + "\"--bogus\"" + hint},
  };
  for (const words_case& c : cases) {
    const command_line got = parse(c.args);
    const std::string where = shown(c.args, nullptr);
    EXPECT_EQ(got.inputs, c.inputs) << where;
    EXPECT_EQ(got.help, c.help) << where;
    EXPECT_EQ(got.version, c.version) << where;
    EXPECT_EQ(got.error, c.error) << where;
  }
}

// Only the two different modes conflict; repeating one is accepted, with or without a name in
// between.
TEST(ParseCommandLine, CheckAndReportGivenTwiceStayTheirMode) {
  EXPECT_EQ(parse({"--check", "a", "--check"}).mode, run_mode::check);
  EXPECT_EQ(parse({"--report", "--report"}).mode, run_mode::report);
  EXPECT_EQ(parse({"--check", "--check"}).error, "");
}

}  // namespace

}  // namespace marlin
