/*
 * Turns the arguments and the thread-count variable into one command_line value, and prints the
 * usage and version texts. The parser walks argv once, sorting words into inputs and options; the
 * option reader tells it how many arguments to step over. Errors don't stop the walk: they are
 * recorded in the result, so the caller must look at `error` before acting on the other fields.
 */
#include "driver/command_line.h"

#include <exception>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/thread_pool.h"

namespace marlin {

namespace {

bool is_help(const std::string& arg) { return arg == "-h" || arg == "-help" || arg == "--help"; }

// "-" alone is standard input, an input name like any other.
bool is_option_word(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// `source` is the option or the environment variable that held the text, so the message points at
// the right one.
std::string thread_count_error(const std::string& source, const std::string& text) {
  return "*** ERROR: " + source + " needs a whole number of threads from 0 (every core) to " +
         std::to_string(max_threads) + ", not \"" + text + "\"";
}

// The first error is kept; later ones, often a consequence of it, are dropped.
void refuse(command_line& command, const std::string& error) {
  if (command.error.empty()) command.error = error;
}

// Giving the same mode twice is accepted; only two different modes clash, and then the first one
// stays.
void set_mode(command_line& command, run_mode mode) {
  if (command.mode != run_mode::run && command.mode != mode) {
    refuse(command, "*** ERROR: --check and --report cannot be given together - see marlin --help");
    return;
  }
  command.mode = mode;
}

// "I/N" with 0 <= I < N.
void read_shard(const std::string& text, command_line& command) {
  // Without a slash this is npos: the first substr then takes the whole text, and slash + 1 wraps
  // to 0, so nothing here goes out of range before the check below refuses the text.
  std::size_t slash = text.find('/');
  int shard = -1, shards = 0;
  try {
    std::size_t used = 0;
    shard = std::stoi(text.substr(0, slash), &used);
    // stoi stops at the first character that is no digit, so the count it used must reach the
    // slash: "1/4" uses 1 of 1, while "1x/4" uses 1 of 2 and is refused.
    if (used != slash) shard = -1;
    shards = std::stoi(text.substr(slash + 1), &used);
    if (used != text.size() - slash - 1) shards = 0;
  } catch (const std::exception&) {
    // stoi throws on empty text, on text without a number and on one too large for an int; all end
    // in the same refusal.
    shard = -1;
  }
  if (slash == std::string::npos || shard < 0 || shards < 1 || shard >= shards) {
    refuse(command, "*** ERROR: --shard needs I/N, a shard I from 0 to N - 1 of N, not \"" +
                        text + "\"");
    return;
  }
  command.shard = shard;
  command.shards = shards;
}

// Reads the option at argv[i]; returns how many arguments it took.
int read_option(int argc, char** argv, int i, command_line& command, bool& counted) {
  const std::string arg = argv[i];
  if (is_help(arg)) {
    command.help = true;
  } else if (arg == "--version") {
    command.version = true;
  } else if (arg == "--check") {
    set_mode(command, run_mode::check);
  } else if (arg == "--report") {
    set_mode(command, run_mode::report);
  } else if (arg == "--shard") {
    // A missing value becomes empty text, which is refused like any malformed one. The next
    // argument is taken whatever it looks like, so "--shard --check" reads "--check" as the shard.
    read_shard(i + 1 < argc ? argv[i + 1] : "", command);
    return 2;
  } else if (arg == "--merge") {
    command.merge = true;
  } else if (arg == "--threads") {
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    const std::optional<int> n = parse_thread_count(value);
    if (n)
      command.threads = *n;
    else
      refuse(command, thread_count_error("--threads", value));
    // Set for a bad value too, so that the environment variable is not consulted once the option
    // was given.
    counted = true;
    return 2;
  } else {
    // Input names that begin with "-" stand after "--", so a mistyped
    // option is never read as a file.
    refuse(command, "*** ERROR: Unknown option \"" + arg + "\" - see marlin --help");
  }
  return 1;
}

}  // namespace

command_line parse_command_line(int argc, char** argv, const char* threads_env) {
  command_line command;
  bool counted = false;
  bool options_ended = false;
  for (int i = 1; i < argc;) {
    const std::string arg = argv[i];
    // The order of the tests matters: after the first "--" every word is an input, a second "--"
    // included.
    if (options_ended || !is_option_word(arg)) {
      command.inputs.push_back(arg);
      ++i;
    } else if (arg == "--") {
      options_ended = true;
      ++i;
    } else {
      // This may step past argc when an option's value is missing, which the loop's i < argc test
      // allows for.
      i += read_option(argc, argv, i, command, counted);
    }
  }
  if (command.inputs.empty()) command.inputs.push_back("-");
  // An empty variable counts as not set, and a malformed one is refused only when --threads is
  // absent.
  if (!counted && threads_env != nullptr && *threads_env != '\0') {
    const std::optional<int> n = parse_thread_count(threads_env);
    if (n)
      command.threads = *n;
    else
      refuse(command, thread_count_error("MARLIN_THREADS", threads_env));
  }
  return command;
}

namespace {

// The first 15 lines are the usage of old, line for line.
constexpr const char* usage_lines[] = {
    "",
    "marlin: train a svm from the given parameters and examples.",
    "",
    "usage: marlin",
    "       marlin <FILE>",
    "       marlin <FILE1> <FILE2> ...",
    "",
    "The input has to consist of:",
    "- the svm parameters",
    "- the kernel definition",
    "- the training set",
    "- one or more test sets (optional)",
    "",
    "See the documentation for the input format. The first example set to be entered is "
    "considered to be the training set, all others are test sets. Each input file can consist of "
    "one or more definitions. If no input file is specified, the input is read from <stdin>.",
    "",
    "options (anywhere before \"--\", in any order):",
    "  --threads N  train on N threads, 0 for every core (default 1); the results",
    "               are the same on any number of threads",
    "  --check      read and check the input, print the run it would make;",
    "               train nothing, write no file",
    "  --report     run, and print the figures of every test",
    "  --shard I/N  run shard I (0 ... N-1) of a study's units and write them",
    "               to NAME.shard-I-of-N for --merge",
    "  --merge      the inputs are the shard files of one study: print its",
    "               summary and write its files as the whole run would",
    "  --version    print the version",
    "  -h, --help   print this text",
    "  --           end of the options: every later argument is an input file,",
    "               also one whose name begins with \"-\"; \"-\" is <stdin>",
    "",
    "environment:",
    "  MARLIN_THREADS=N  the number of threads when --threads is not given",
    "",
    "exit status: 0 after a complete run and after this text; 1 when an unknown",
    "option or another error ends the run; 2 when a result file could not be written.",
};

}  // namespace

// Writes through console(), so a thread with a redirected stream gets the text there.
void print_usage() {
  for (const char* line : usage_lines) console() << line << std::endl;
}

void print_version() { console() << "marlin " << MARLIN_VERSION << std::endl; }

}  // namespace marlin
