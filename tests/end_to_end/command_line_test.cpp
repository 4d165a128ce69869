// The command line by convention, as a whole program: options anywhere
// before "--" and in any order, "--" before input names that begin with
// "-", help and version whatever else is given, unknown options refused
// before anything is read; and the modes of the result files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "marlin_run.h"

namespace fs = std::filesystem;

namespace {

// The cases that ask for help expect this text, so a change to the program's help has to be made
// here as well. The empty first line and the spaces that align the options belong to it.
const std::string usage_text =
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
    "considered to be the training set, all others are test sets. Each input file can consist of "
    "one or more definitions. If no input file is specified, the input is read from <stdin>.\n"
    "\n"
    "options (anywhere before \"--\", in any order):\n"
    "  --threads N  train on N threads, 0 for every core (default 1); the results\n"
    "               are the same on any number of threads\n"
    "  --check      read and check the input, print the run it would make;\n"
    "               train nothing, write no file\n"
    "  --report     run, and print the figures of every test\n"
    "  --shard I/N  run shard I (0 ... N-1) of a study's units and write them\n"
    "               to NAME.shard-I-of-N for --merge\n"
    "  --merge      the inputs are the shard files of one study: print its\n"
    "               summary and write its files as the whole run would\n"
    "  --version    print the version\n"
    "  -h, --help   print this text\n"
    "  --           end of the options: every later argument is an input file,\n"
    "               also one whose name begins with \"-\"; \"-\" is <stdin>\n"
    "\n"
    "environment:\n"
    "  MARLIN_THREADS=N  the number of threads when --threads is not given\n"
    "\n"
    "exit status: 0 after a complete run and after this text; 1 when an unknown\n"
    "option or another error ends the run; 2 when a result file could not be written.\n";

// Six separable points: every test point below is classified right.
const std::string training =
    "@parameters\npattern\nverbosity 1\n@kernel\ntype dot\n@examples\n"
    "1 2 1\n-1 0 0\n1 3 1\n-1 1 0\n1 2.5 2\n-1 0.5 0.2\n";
// The first attribute alone separates the training set: 2, 3 and 2.5 for class 1 against 0, 1 and
// 0.5 for class -1. These points have 2 and 0 there and lie on their own sides, hence the accuracy
// of 1 expected below.
const std::string testing = "@examples\n1 2 2\n-1 0 1\n";
// The attributes of the test set without their targets; format x makes this a set to predict,
// which yields new.mar.pred.
const std::string predicting = "@examples\nformat x\n2 2\n0 1\n";
// The training file is listed first, and the runs below name the files in the same order, because
// the first example set is the one trained on.
const std::vector<text_file> inputs = {
    {"train.mar", training}, {"test.mar", testing}, {"new.mar", predicting}};
// What a complete run on the three inputs writes: two names are formed from the input names, two
// are fixed. The test of the option order also relies on the length of this list.
const std::vector<std::string> results = {"train.mar.svm", "new.mar.pred", "accuracy.dat",
                                          "wtest.dat"};

// The option is quoted as it was typed, with its dashes. The trailing newline is part of the
// expected line.
std::string unknown(const std::string& word) {
  return "*** ERROR: Unknown option \"" + word + "\" - see marlin --help\n";
}

// A run the options leave undone: nothing read, nothing written.
marlin_case refused(std::string name, std::vector<std::string> args, std::string line) {
  // Input files and standard input are both supplied, so a run that went on in spite of the bad
  // option would have something to read and would leave a trace. marlin.svm is among the absent
  // files because that is the name a machine trained from standard input gets.
  return {
      .name = std::move(name),
      .args = std::move(args),
      .files = inputs,
      .standard_input = "1 2\n-1 3\n",
      .expected_output = std::move(line),
      .expected_status = 1,
      .absent_files = {"train.mar.svm", "new.mar.pred", "accuracy.dat", "wtest.dat", "marlin.svm"}};
}

// The report's figures for the test set, and the test set's line.
const std::string reported =
    "Testing examples from file test.mar\nTest examples : 2\nAccuracy  : 1\n";

// The same run with its options in another order.
marlin_case report_run(std::string name, std::vector<std::string> args) {
  // Every order must give the same lines and files. Other lines, such as the average loss, may
  // stand between the expected ones. An accuracy.dat of 1.000000 means that both test points were
  // classified right.
  return {.name = std::move(name),
          .args = std::move(args),
          .files = inputs,
          .expected_output = reported,
          .match = output_match::lines_in_order,
          .expected_files = {{"accuracy.dat", "1.000000\n"}},
          .created_files = results};
}

// The input files keep their order in every entry; only the options move. The first entry is the
// reference for option_order, which picks up a new entry by itself, whereas the report_run cases
// below name theirs by index and need a line added. In the last entry "--" stands after the
// options, so only file names follow it.
const std::vector<std::vector<std::string>> report_orders = {
    {"--report", "--threads", "2", "train.mar", "test.mar", "new.mar"},
    {"--threads", "2", "--report", "train.mar", "test.mar", "new.mar"},
    {"train.mar", "--threads", "2", "test.mar", "--report", "new.mar"},
    {"train.mar", "test.mar", "new.mar", "--report", "--threads", "2"},
    {"--report", "train.mar", "--threads", "2", "--", "test.mar", "new.mar"},
};

// Help wins over everything before "--", even an unknown option, but after "--" the word -h is a
// file name and fails as a missing file. Of several unknown options the first one is named: "-v"
// and not "--thread". After "--" alone, standard input holds a single example, too few to train
// on, so status 1 is expected although reading succeeded; the next case supplies two and gets
// marlin.svm.
const std::vector<marlin_case> option_cases = {
    {.name = "dash_h_prints_usage", .args = {"-h"}, .expected_output = usage_text},
    {.name = "dash_help_prints_usage", .args = {"-help"}, .expected_output = usage_text},
    {.name = "double_dash_help_prints_usage", .args = {"--help"}, .expected_output = usage_text},
    {.name = "help_ignores_a_missing_file",
     .args = {"-h", "missing.txt"},
     .expected_output = usage_text},
    {.name = "help_after_threads", .args = {"--threads", "4", "-h"}, .expected_output = usage_text},
    {.name = "help_after_other_options",
     .args = {"--threads", "4", "--check", "-h"},
     .expected_output = usage_text},
    {.name = "help_after_a_file_reads_nothing",
     .args = {"train.mar", "--help"},
     .files = inputs,
     .expected_output = usage_text,
     .absent_files = {"train.mar.svm"}},
    {.name = "help_wins_over_an_unknown_option",
     .args = {"--thread", "4", "-h"},
     .expected_output = usage_text},
    {.name = "help_after_the_end_of_options_is_a_file",
     .args = {"--", "-h"},
     .expected_output = "ERROR: Could not read file \"-h\", exiting.\n",
     .expected_status = 1},
    {.name = "version_after_threads",
     .args = {"--threads", "4", "--version"},
     .expected_output = "marlin " MARLIN_VERSION "\n"},
    refused("mistyped_option", {"--thread", "4", "train.mar"}, unknown("--thread")),
    refused("unknown_option_after_the_files", {"train.mar", "test.mar", "--verbose"},
            unknown("--verbose")),
    refused("unknown_option_before_standard_input", {"--x", "-"}, unknown("--x")),
    refused("single_dash_word_is_no_file_name", {"-x", "train.mar"}, unknown("-x")),
    refused("first_unknown_option_is_named", {"train.mar", "-v", "--thread"}, unknown("-v")),
    refused("check_with_report", {"--report", "train.mar", "--check"},
            "*** ERROR: --check and --report cannot be given together - see marlin --help\n"),
    refused("threads_count_refused_wherever_it_stands", {"train.mar", "--threads", "two"},
            "*** ERROR: --threads needs a whole number of threads from 0 (every core) to 1024, "
            "not \"two\"\n"),
    {.name = "file_named_dash_x_after_the_end_of_options",
     .args = {"--report", "--", "-x", "--help"},
     .files = {{"-x", training}, {"--help", testing}},
     .expected_output = "Testing examples from file --help\nTest examples : 2\n",
     .match = output_match::lines_in_order,
     .created_files = {"-x.svm"}},
    {.name = "end_of_options_alone_reads_standard_input",
     .args = {"--"},
     .standard_input = "1 2\n",
     .expected_output = "Reading from STDIN\n   read 1 examples, format yx, dimension = 1.\n",
     .expected_status = 1},
    {.name = "end_of_options_then_dash_reads_standard_input",
     .args = {"--threads", "2", "--", "-"},
     .standard_input = "1 2\n-1 3\n",
     .expected_output = "Reading from STDIN\n   read 2 examples, format yx, dimension = 1.\n",
     .match = output_match::lines_in_order,
     .created_files = {"marlin.svm"}},
    report_run("report_then_threads", report_orders[0]),
    report_run("threads_then_report", report_orders[1]),
    report_run("options_between_the_files", report_orders[2]),
    report_run("options_after_the_files", report_orders[3]),
    report_run("options_around_the_end_of_options", report_orders[4]),
    {.name = "check_with_threads_after_the_file",
     .args = {"train.mar", "--threads", "3", "--check"},
     .files = inputs,
     .expected_output = "Check passed; the run would be:\nThreads     : 3\n",
     .match = output_match::lines_in_order,
     .absent_files = {"train.mar.svm", "accuracy.dat", "wtest.dat"}},
};

// GoogleTest needs a different prefix for each table run on the same fixture, so this one must
// differ from FileModes below.
INSTANTIATE_TEST_SUITE_P(Options, marlin_run, ::testing::ValuesIn(option_cases), case_name);

// Gives every name the same mode. Modes are written in octal, and the leading zero matters: 644
// without it would be another number.
std::vector<file_mode> modes(const std::vector<std::string>& names, unsigned mode) {
  std::vector<file_mode> all;
  for (const std::string& n : names) all.push_back({n, mode});
  return all;
}

// A run that writes all four kinds of result file.
marlin_case modes_run(std::string name, int umask, std::vector<file_mode> expected,
                      std::vector<text_file> earlier = {}, std::vector<file_mode> given = {}) {
  // A copy of the shared inputs, extended by the files that should already exist when the run
  // starts. Their modes come from given; a result file not listed in earlier is created new, under
  // the umask.
  std::vector<text_file> files = inputs;
  files.insert(files.end(), earlier.begin(), earlier.end());
  return {.name = std::move(name),
          .args = {"train.mar", "test.mar", "new.mar"},
          .files = std::move(files),
          .expected_output = "Testing examples from file test.mar\n",
          .match = output_match::lines_in_order,
          .created_files = results,
          .umask = umask,
          .given_modes = std::move(given),
          .expected_modes = std::move(expected)};
}

// Cross-validation on threads: the steps train side by side and hold their
// files back until they are settled, a path of their own.
const std::string folds =
    "@parameters\npattern\nverbosity 1\ncv 3\nkernel_cache 40\n@kernel\ntype dot\n@examples\n"
    "1 2 1\n-1 0 0\n1 3 1\n-1 1 0\n1 2.5 2\n-1 0.5 0.2\n1 2 3\n-1 0 -1\n1 3 2\n";

// Expects only wtest.dat, as this input has neither a test set nor a set to predict.
marlin_case held_run(std::string name, int umask, unsigned expected, bool earlier) {
  marlin_case c{.name = std::move(name),
                .args = {"--threads", "3", "cv.mar"},
                .files = {{"cv.mar", folds}},
                .expected_output = "*** Convergence\n",
                .match = output_match::lines_in_order,
                .created_files = {"wtest.dat"},
                .umask = umask,
                .expected_modes = {{"wtest.dat", expected}}};
  // 0604 is a mode that the umask of the replacing case would not produce: 022 gives a new file
  // 0644. Finding 0604 afterwards therefore shows that the mode was kept. The caller has to pass
  // the same value as expected.
  if (earlier) {
    c.files.push_back({"wtest.dat", "earlier"});
    c.given_modes = {{"wtest.dat", 0604}};
  }
  return c;
}

// A new file gets 0666 without the bits of the umask: 022 leaves 0644, 077 leaves 0600, 002 leaves
// 0664 and 027 leaves 0640. In the first case with replaced files, wtest.dat does not exist
// beforehand, so its 0600 comes from the umask 077, while the other three keep the modes they were
// given.
const std::vector<marlin_case> mode_cases = {
    modes_run("new_files_under_umask_022", 022, modes(results, 0644)),
    modes_run("new_files_under_umask_077", 077, modes(results, 0600)),
    modes_run("new_files_under_umask_002", 002, modes(results, 0664)),
    // A replaced file keeps its mode, narrower or wider than the umask.
    modes_run(
        "replaced_files_keep_their_mode", 077,
        {{"train.mar.svm", 0640},
         {"new.mar.pred", 0664},
         {"accuracy.dat", 0604},
         {"wtest.dat", 0600}},
        {{"train.mar.svm", "earlier"}, {"new.mar.pred", "earlier"}, {"accuracy.dat", "earlier"}},
        {{"train.mar.svm", 0640}, {"new.mar.pred", 0664}, {"accuracy.dat", 0604}}),
    modes_run("replaced_file_under_umask_022_keeps_0600", 022,
              {{"train.mar.svm", 0600}, {"new.mar.pred", 0644}}, {{"train.mar.svm", "earlier"}},
              {{"train.mar.svm", 0600}}),
    held_run("held_file_under_umask_027", 027, 0640, false),
    held_run("held_file_replaced_keeps_its_mode", 022, 0604, true),
};

INSTANTIATE_TEST_SUITE_P(FileModes, marlin_run, ::testing::ValuesIn(mode_cases), case_name);

// What a run leaves: its output and every file in its folder.
struct run_trace {
  std::string output;
  // File name to content. Comparing two maps finds a missing file, an extra one and a changed byte
  // alike.
  std::map<std::string, std::string> files;
};

// Runs the program on the shared inputs in a folder of its own and collects what it leaves. If no
// folder can be made, the trace stays empty and the count of files in the test below fails.
run_trace trace_of(const std::vector<std::string>& args) {
  std::string pattern = (fs::temp_directory_path() / "marlin_options_XXXXXX").string();
  run_trace trace;
  if (mkdtemp(pattern.data()) == nullptr) return trace;
  const fs::path work = fs::path(pattern) / "work";
  fs::create_directory(work);
  for (const text_file& f : inputs) std::ofstream(work / f.name) << f.text;
  const marlin_outcome got = run_marlin(work.string(), args, "");
  // The status is put in front of the output, so runs that differ only in their exit status
  // compare as different.
  trace.output = "status " + std::to_string(got.status) + "\n" + got.output;
  // Reads every entry, the input files too, so a run that altered one of its inputs would show up.
  // This must happen before the folder is removed.
  for (const fs::directory_entry& e : fs::directory_iterator(work)) {
    std::ifstream in(e.path(), std::ios::binary);
    trace.files[e.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  // mkdtemp has put the real name into pattern, so this removes the root together with the work
  // folder. A failure to clean up is ignored and does not fail the test.
  fs::remove_all(pattern, ignored);
  return trace;
}

// Whatever the order of the options, the run is the same: output and
// files byte for byte (the output holds no time table at verbosity 1).
TEST(option_order, GivesTheSameOutputAndFiles) {
  const run_trace first = trace_of(report_orders[0]);
  // Three inputs and four results make seven files. Without this check two runs that both failed
  // early could pass as equal.
  ASSERT_EQ(first.files.size(), inputs.size() + results.size());
  // Starts at 1 because entry 0 is the reference itself.
  for (std::size_t k = 1; k < report_orders.size(); ++k) {
    const run_trace other = trace_of(report_orders[k]);
    EXPECT_EQ(other.output, first.output) << "order " << k;
    EXPECT_EQ(other.files, first.files) << "order " << k;
  }
}

}  // namespace
