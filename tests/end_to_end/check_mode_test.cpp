// marlin --check: where a reading error is, which likely mistakes it warns
// of, and the run it would make. Every error case is also run without the
// option: the check prints what that run prints, plus its own lines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "marlin_run.h"

namespace {

namespace fs = std::filesystem;

// Owns one temporary folder for the length of one run of the program. The run works in the child
// "work", while the destructor removes the root above it, so whatever a run leaves at either level
// goes too.
class work_dir {
 public:
  // mkdtemp writes the real name over the six X of the pattern, so the pattern must be a writable
  // string and root_ is taken from it only after success. On failure root_ stays empty, which the
  // destructor reads as nothing to remove.
  work_dir() {
    std::string pattern = (fs::temp_directory_path() / "marlin_check_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    fs::create_directory(root_ / "work");
  }
  ~work_dir() {
    // The overload with an error_code reports a failure here instead of throwing; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  // Two copies would share one folder, and the first to be destroyed would remove it under the
  // other. Deleting the copies also leaves the class without implicit moves.
  work_dir(const work_dir&) = delete;
  work_dir& operator=(const work_dir&) = delete;
  std::string path() const { return (root_ / "work").string(); }

 private:
  fs::path root_;
};

// Splits at '\n' and drops it. A final newline adds no empty line, but an empty line inside the
// text is kept: "a\n\nb\n" gives "a", "" and "b". A '\r' stays part of its line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The outcomes of the same input and arguments with --check (checked) and without it (plain), so
// that a test can compare the two.
struct check_run {
  marlin_outcome checked;
  marlin_outcome plain;
};

// Runs the program twice on equal input. Each pass has a fresh folder, because the plain run may
// write result files that the other pass must not find.
check_run run_both(const std::vector<text_file>& files, const std::vector<std::string>& args,
                   const std::string& standard_input) {
  check_run r;
  for (const bool check : {true, false}) {
    work_dir dir;
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // flushed and closed before the program starts to read it.
    for (const text_file& f : files) std::ofstream(fs::path(dir.path()) / f.name) << f.text;
    std::vector<std::string> full = args;
    // The option goes in front and leaves the order of the inputs as it was: {"par", "-"} becomes
    // {"--check", "par", "-"}. That order matters, since the first example set is the training
    // set.
    if (check) full.insert(full.begin(), "--check");
    (check ? r.checked : r.plain) = run_marlin(dir.path(), full, standard_input);
  }
  return r;
}

// Compares whole lines, so a longer line that merely holds the text does not count.
bool contains_line(const std::string& output, const std::string& line) {
  for (const std::string& l : lines_of(output)) {
    if (l == line) return true;
  }
  return false;
}

// One input that must stop with a reading error, and the place the check must give for it. The
// initialisers below go by position, so a new field belongs at the end and needs a default.
struct error_case {
  // Becomes part of the GoogleTest name, so it must be unique in its table and made of letters,
  // digits and underscores only.
  std::string name;
  std::vector<text_file> files;  // read in this order, unless args are given
  std::string message;           // after "*** Error while reading input: "
  std::string where;             // "FILE, line N: TEXT"
  std::string standard_input = {};
  // When empty, the test passes the names of the files in their order; when files is empty too,
  // the program gets no input name and reads standard input.
  std::vector<std::string> args = {};
};

error_case one_file(std::string name, std::string text, std::string message, int line,
                    std::string shown) {
  return {std::move(name),
          {{"in.txt", std::move(text)}},
          std::move(message),
          "in.txt, line " + std::to_string(line) + ": " + std::move(shown)};
}

// A valid ending for inputs whose error lies earlier or shows only once the next section begins.
// It must be defined before error_cases, which copies it during start-up in the order of
// definition.
const std::string examples = "@examples\n1 1\n-1 -1\n";

const std::vector<error_case> error_cases = {
    // The mistakes users make.
    one_file("misspelt_parameters_heading", "# run\n@paramters\npattern\n" + examples,
             "Unknown parameter: pattern", 3, "pattern"),
    one_file("misspelt_kernel_heading", "@kernal\ntype radial\n" + examples,
             "Unknown parameter: type", 2, "type radial"),
    one_file("libsvm_line_read_as_dense", "@examples\n1 1:0.5 2:1\n",
             "Attribute is no number - could not read example", 2, "1 1:0.5 2:1"),
    one_file("csv_header_line", "age,weight,class\n1,2,1\n",
             "Class is no number - could not read example", 1, "age,weight,class"),
    one_file("wrong_delimiter", "@examples\ndelimiter ;\n1,2,1\n",
             "Class is no number - could not read example", 3, "1,2,1"),
    // The errors of the parameter reader.
    one_file("parameter_unknown", "@parameters\nC 1\n\nsvm_type 3\n", "Unknown parameter: svm_type",
             4, "svm_type 3"),
    one_file("parameter_out_of_range", "@parameters\npattern\nepsilon -1\n",
             "Invalid value for parameter 'epsilon'", 3, "epsilon -1"),
    one_file("parameter_word_for_number", "@parameters\n# cost\nC one\n",
             "Could not read a value for parameter 'C'", 3, "C one"),
    one_file("parameter_value_missing_at_end", "@parameters\nverbosity\n\n",
             "Could not read a value for parameter 'verbosity'", 2, "verbosity"),
    one_file("parameter_is_zero_no_number", "@parameters\nC 1\nis_zero small\n", "", 3,
             "is_zero small"),
    one_file("parameter_default_format", "@parameters\nformat xyb\n",
             "Invalid default format for examples", 2, "format xyb"),
    one_file("parameters_twice", "@parameters\nC 1\n@parameters\nC 2\n", "", 3, "@parameters"),
    // The errors of the kernel reader.
    one_file("kernel_without_type", "@kernel\n\ndegree 3\n", "kernel type has to be defined first",
             3, "degree 3"),
    one_file("kernel_unknown_type", "@kernel\ntype Dot\n", "Unknown kernel type: Dot", 2,
             "type Dot"),
    one_file("kernel_value_no_number", "@kernel\ntype polynomial\ndegree x\n",
             "ERROR: Value of parameter 'degree' is not a number.", 3, "degree x"),
    one_file("kernel_gamma_zero", "@kernel\ntype radial\ngamma 0\nfoo 1\n",
             "ERROR: Gamma must be > 0.", 3, "gamma 0"),
    // Found when the definition is complete: the type line is named.
    one_file("kernel_incomplete", "@kernel\n# polynomial\ntype polynomial\na 1\n" + examples,
             "The parameters did not contain a valid description of a polynomial kernel.", 3,
             "type polynomial"),
    one_file("kernel_index", "@kernel\ntype user2\nparam_i 100 1\n",
             "Illegal parameter index for param_i.", 3, "param_i 100 1"),
    one_file("kernel_too_few_ranges", "@kernel\ntype aggregation\nnumber_parts 2\nrange 1 2\n",
             "ERROR: Fewer ranges than 'number_parts' defined in aggregation kernel.", 4,
             "range 1 2"),
    one_file("kernel_number_parts_twice",
             "@kernel\ntype aggregation\nnumber_parts 1\nnumber_parts 2\n",
             "Parameter 'number_parts' cannot be defined twice.", 4, "number_parts 2"),
    one_file("kernel_invalid_range", "@kernel\ntype aggregation\nnumber_parts 1\nrange 2 1\n",
             "ERROR: Invalid range in aggregation kernel.", 4, "range 2 1"),
    one_file("kernel_too_many_ranges",
             "@kernel\ntype aggregation\nnumber_parts 1\nrange 1 2\nrange 3 4\n",
             "too much ranges defined in aggregation kernel or 'number_parts' not given.", 5,
             "range 3 4"),
    one_file(
        "kernel_parts_missing",
        "@kernel\ntype aggregation\nnumber_parts 2\nrange 1 2\nrange 3 4\n@kernel\ntype dot\n" +
            examples,
        "Could not find enough kernel parts for aggregation kernel.", 2, "type aggregation"),
    one_file("kernel_subkernel_missing", "@kernel\ntype lintransform\na 2\n\n" + examples,
             "Could not find subkernel for lintransform kernel.", 2, "type lintransform"),
    one_file("kernel_twice", "@kernel\ntype dot\n\n@kernel\ntype dot\n", "", 4, "@kernel"),
    // The errors of the example reader.
    one_file("example_attribute_named", "@examples\ndimension 2\n1 0.5 1\n1 0.5 x5\n",
             "Attribute is no number - could not read example: x5", 4, "1 0.5 x5"),
    one_file("example_class", "@examples\n1 2\n1x 2\n",
             "Class is no number - could not read example", 3, "1x 2"),
    one_file("example_alpha", "@examples\nformat yxa\n1 2 0.5\n-1 3 q\n",
             "Alpha is no number - could not read example", 4, "-1 3 q"),
    one_file("example_not_enough", "@examples\ndimension 3\n1 2 3 4\n1 2 3\n\n",
             "Not enough attributes - could not read examples", 4, "1 2 3"),
    one_file("example_index_zero", "@examples\nformat sparse\n1 1:2\n-1 0:2\n",
             "Index number not positive.", 4, "-1 0:2"),
    one_file("example_index_too_large", "@examples\nformat sparse\n1 2147483648:2\n",
             "Index number too large.", 3, "1 2147483648:2"),
    one_file("example_format_letter", "@examples\n1 2\nformat xyq\n", "Invalid format for examples",
             3, "format xyq"),
    one_file("example_format_without_x", "@examples\nformat ya\n",
             "Invalid format for examples: x must be given", 2, "format ya"),
    one_file("example_dimension_decreased", "@examples\n1 2 3\ndimension 1\n",
             "ERROR: Trying to decrease dimension of examples", 3, "dimension 1"),
    one_file("example_dimension_too_large", "@examples\ndimension 2147483648\n",
             "Dimension too large - could not read examples", 2, "dimension 2147483648"),
    one_file("example_dimension_no_integer", "@examples\ndimension two\n",
             "Error while reading from stream", 2, "dimension two"),
    one_file("example_unknown_keyword", "@examples\n1 2\n-1 3\n.5 1\n", "Unknown parameter: .5", 4,
             ".5 1"),
    one_file("example_b_no_number", "@examples\nb x\n1 2\n", "", 2, "b x"),
    // Which input: later files, and standard input by its name.
    {"error_in_second_file",
     {{"par", "@parameters\npattern\n"}, {"data", "@examples\n1 2\n-1 x\n"}},
     "Attribute is no number - could not read example: x",
     "data, line 3: -1 x",
     "",
     {"par", "data"}},
    {"error_on_standard_input",
     {{"par", "@parameters\npattern\n"}},
     "Unknown parameter: pattren",
     "marlin, line 3: pattren",
     "@examples\n1 1\npattren\n",
     {"par", "-"}},
    {"long_line_is_cut",
     {},
     "Unknown parameter: " + std::string(200, 'w'),
     "marlin, line 1: " + std::string(120, 'w') + " ...",
     std::string(200, 'w') + "\n",
     {}},
    {"crlf_line_ends",
     {{"in.txt", "@parameters\r\nC 1\r\nfoo 2\r\n"}},
     "Unknown parameter: foo",
     "in.txt, line 3: foo 2",
     "",
     {}},
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// error_case. Failures then show the name of the case instead of the bytes of the struct.
void PrintTo(const error_case& c, std::ostream* out) { *out << c.name; }

class check_error : public ::testing::TestWithParam<error_case> {};

// Checks three things for each case: both runs fail with status 1, the place follows directly
// after the error line, and the checked output without its additions equals the plain output.
TEST_P(check_error, NamesFileAndLineAfterTheRunsMessage) {
  const error_case& c = GetParam();
  std::vector<std::string> args = c.args;
  if (args.empty()) {
    // Without explicit arguments the files are read in the order in which the case lists them.
    for (const text_file& f : c.files) args.push_back(f.name);
  }
  const check_run r = run_both(c.files, args, c.standard_input);
  EXPECT_EQ(r.plain.status, 1);
  EXPECT_EQ(r.checked.status, 1);
  EXPECT_EQ(r.checked.errors, "");
  // The comparison below is exact, so for a case with an empty message the space after the colon
  // must be in the output as well.
  const std::string error_line = "*** Error while reading input: " + c.message;
  const std::vector<std::string> lines = lines_of(r.checked.output);
  bool found = false;
  // Written as k + 1 < size because size() - 1 would wrap round to a huge number for empty output.
  // It also means that an error on the very last line is not found, as the place has to follow it.
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k] == error_line) {
      found = true;
      EXPECT_EQ(lines[k + 1], "    in " + c.where);
    }
  }
  EXPECT_TRUE(found) << r.checked.output;
  const bool hinted = r.checked.output.find("    hint: ") != std::string::npos;
  // Exactly one case expects a hint, and it is picked by its name. Renaming that case, or adding
  // another that draws a hint, needs a change here.
  EXPECT_EQ(hinted, c.name == "libsvm_line_read_as_dense") << r.checked.output;
  // What the check adds are its warnings and the place; the rest is the run's.
  std::string rest;
  // Drops the lines that begin with four spaces (place and hint) and those that contain ", line "
  // (warnings). The plain output is not filtered, so if the run itself printed such a line, the
  // comparison below would fail rather than hide it.
  for (const std::string& line : lines) {
    if (line.rfind("    ", 0) == 0 || line.find(", line ") != std::string::npos) continue;
    rest += line + "\n";
  }
  // Every kept line was joined with a newline again, so the plain output must end with one too.
  EXPECT_EQ(rest, r.plain.output);
}

std::string error_case_name(const ::testing::TestParamInfo<error_case>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Check, check_error, ::testing::ValuesIn(error_cases), error_case_name);

// An input that must draw one particular warning from the check, whether or not it can be trained
// on.
struct warning_case {
  std::string name;
  std::vector<text_file> files;
  std::string warning;  // the start of the expected warning line
  // 1 is for inputs that stop at a reading error as well: the warning must be printed even then,
  // as for "@paramters" followed by pattern, which is an unknown parameter there.
  int status = 0;
};

const std::string pattern_set = "@examples\n1 1\n-1 -1\n1 2\n";

const std::vector<warning_case> warning_cases = {
    {"classification_with_other_targets",
     {{"in.txt", "@parameters\npattern\n# labels\n@examples\n0 1\n1 2\n2 3\n"}},
     "WARNING: in.txt, line 4: classification, but the training set has targets other than +1 "
     "and -1 (0)"},
    {"plus_minus_one_trains_a_regression",
     {{"par", "@parameters\nC 1\n"}, {"in.txt", "\n1 1\n-1 2\n"}},
     "WARNING: in.txt, line 2: all targets are +1 or -1, but the \"@parameters\" section has no "
     "\"pattern\""},
    {"zero_one_targets_train_a_regression",
     {{"in.txt", "@parameters\nC 1\n@examples\n0 1\n1 2\n0 3\n"}},
     "WARNING: in.txt, line 3: the targets take only the values 0 and 1, but the "
     "\"@parameters\" section has no \"pattern\""},
    {"saved_machine_without_its_sections",
     {{"train.svm", "dimension 1\nnumber 2\nb 0.5\nformat yxa\n1 1 0.5\n-1 -1 -0.5\n"}},
     "WARNING: train.svm, line 1: the training set holds multipliers, as a saved machine does"},
    {"test_set_of_other_dimension",
     {{"train", pattern_set}, {"test", "@examples\n\n1 1 2\n"}},
     "WARNING: test, line 1: this set has dimension 2, the training set 1"},
    {"unknown_at_word",
     {{"in.txt", pattern_set + "\n@comment\n"}},
     "WARNING: in.txt, line 6: \"@comment\" is no section heading"},
    {"misspelt_heading_before_its_error",
     {{"in.txt", "@paramters\npattern\n"}},
     "WARNING: in.txt, line 1: \"@paramters\" is no section heading",
     1},
    {"csv_header",
     {{"par", "@parameters\nformat xy\ndelimiter ,\n"}, {"data.csv", "x1,x2, label\n1,2,1\n"}},
     "WARNING: data.csv, line 1: the first line looks like a header of column names",
     1},
    {"examples_after_kernel",
     {{"in.txt", "@kernel\ntype radial\ngamma 1\n1 1\n-1 -1\n" + pattern_set}},
     "WARNING: in.txt, line 4: examples follow the kernel definition without an \"@examples\" "
     "heading"},
};

void PrintTo(const warning_case& c, std::ostream* out) { *out << c.name; }

class check_warning : public ::testing::TestWithParam<warning_case> {};

// Looks for the warning in the checked run, requires it to be missing from the plain one, and
// compares whether the two runs succeed.
TEST_P(check_warning, WarnsWithFileAndLine) {
  const warning_case& c = GetParam();
  std::vector<std::string> args;
  for (const text_file& f : c.files) args.push_back(f.name);
  const check_run r = run_both(c.files, args, "");
  EXPECT_EQ(r.checked.status, c.status) << r.checked.output;
  // Only success or failure is compared here, so the plain run may end with any status other than
  // 0 where the check gives 1.
  EXPECT_EQ(r.plain.status == 0, c.status == 0) << "the check says whether the run starts";
  int found = 0;
  for (const std::string& line : lines_of(r.checked.output)) {
    // rfind with position 0 can match only at the start of the line, which makes it a test for a
    // prefix. The result, true or false, is added as 1 or 0.
    found += line.rfind(c.warning, 0) == 0;
  }
  // Exactly one: a warning printed twice for the same place fails as well as a missing one.
  EXPECT_EQ(found, 1) << r.checked.output;
  EXPECT_EQ(r.plain.output.find(c.warning), std::string::npos) << "a run prints no such warning";
}

std::string warning_case_name(const ::testing::TestParamInfo<warning_case>& info) {
  return info.param.name;
}

// The prefix Check is used for check_error too. The names stay apart because GoogleTest joins the
// prefix with the name of the fixture.
INSTANTIATE_TEST_SUITE_P(Check, check_warning, ::testing::ValuesIn(warning_cases),
                         warning_case_name);

// Input that is fine and plainly meant draws no warning.
// The view every run reads through refuses a word of more than 16 MiB; the
// check names the line where that word begins.
TEST(check_mode, OverlongWordIsPlacedWhereItBegins) {
  const std::string text = "@parameters\npattern\n\n@examples\n1 1\n-1 " +
                           std::string((std::size_t{16} << 20) + 1, '7') + "\n";
  const check_run r = run_both({{"in.txt", text}}, {"in.txt"}, "");
  EXPECT_EQ(r.plain.status, 1);
  EXPECT_EQ(r.checked.status, 1);
  const std::string error =
      "*** Error while reading input: Word longer than 16777216 characters - could not read "
      "input\n";
  EXPECT_EQ(r.plain.output, error);
  // The shown line is cut at 120 characters: "-1 " takes three of them and leaves 117 for the
  // sevens. In "in in.txt" the first word belongs to the message and the second is the file name.
  EXPECT_EQ(r.checked.output,
            error + "    in in.txt, line 6: -1 " + std::string(117, '7') + " ...\n");
}

// The three files cover a training set, a test set with targets and a set without targets. All
// have one attribute and the classes fit the pattern setting, so none of the warnings tested above
// applies.
TEST(check_mode, PlainInputDrawsNoWarning) {
  const std::vector<text_file> files = {
      {"train", "@parameters\npattern\nC 1\n@kernel\ntype dot\n" + pattern_set},
      {"test", "@examples\n1 3\n-1 -3\n"},
      {"new", "@examples\nformat x\n0.5\n"}};
  const check_run r = run_both(files, {"train", "test", "new"}, "");
  EXPECT_EQ(r.checked.status, 0);
  EXPECT_EQ(r.checked.output.find("WARNING"), std::string::npos) << r.checked.output;
}

// Compares the whole summary, so a new or reworded line in it has to be entered here. The set in
// format yx must be listed as a test set and the one in format x as a set to predict.
TEST(check_mode, SummaryNamesMachineKernelSetsAndExperiment) {
  const std::vector<text_file> files = {
      {"train",
       "@parameters\npattern\ncv 3\nsearch_C m\nCmin 0.1\nCmax 10\nCdelta 10\n"
       "@kernel\ntype radial\ngamma 0.5\n"
       "@examples\n1 1 0\n-1 -1 0\n1 2 1\n-1 -2 1\n1 3 0\n-1 -3 0\n"},
      {"test", "@examples\n1 3 1\n"},
      {"new", "@examples\nformat x\n0.5 1\n-0.5 1\n"}};
  const check_run r = run_both(files, {"--threads", "3", "train", "test", "new"}, "");
  // Ends the test at a failed check, where a comparison with the summary would only bury the real
  // error message.
  ASSERT_EQ(r.checked.status, 0) << r.checked.output;
  // The scaling line is expected although the input sets nothing about scaling, so it shows a
  // default. C is reported as searched because search_C is given, and its range appears further
  // down with the experiment.
  const std::string expected =
      "Check passed; the run would be:\n"
      "Machine     : classification\n"
      "Kernel      : type radial\n"
      "              gamma 0.5\n"
      "C           : searched\n"
      "Scaling     : attributes standardised\n"
      "Training set: train: 6 examples, dimension 2, format yx\n"
      "Test set    : test: 1 examples, dimension 2, format yx\n"
      "Predict set : new: 2 examples, dimension 2, format x\n"
      "Experiment  : 3-fold cross-validation\n"
      "Search for C: multiplicative steps from 0.1 to 10, Cdelta 10\n"
      "Threads     : 3\n";
  EXPECT_EQ(r.checked.output, expected);
}

// A run that would stop before training makes the check fail too, with the
// run's own line.
TEST(check_mode, RunsThatWouldNotStartFail) {
  // One example is one fewer than the smallest training set allowed.
  const check_run too_small = run_both({{"in.txt", "@examples\n1 1\n"}}, {"in.txt"}, "");
  EXPECT_EQ(too_small.plain.status, 1);
  EXPECT_EQ(too_small.checked.status, 1);
  EXPECT_TRUE(contains_line(too_small.checked.output,
                            "*** ERROR: no training set of at least 2 examples: a run would end "
                            "here"));
  // pattern_set has three examples, enough for training, so the single fold is the only reason for
  // the run to stop.
  const check_run one_fold =
      run_both({{"in.txt", "@parameters\npattern\ncv 1\n" + pattern_set}}, {"in.txt"}, "");
  EXPECT_EQ(one_fold.plain.status, 1);
  EXPECT_EQ(one_fold.checked.status, 1);
  EXPECT_TRUE(contains_line(one_fold.checked.output,
                            "*** ERROR: cross-validation needs at least 2 folds, exiting."));
  // No file is created, so there is no line to point at and the check must print just what the run
  // prints.
  const check_run missing = run_both({}, {"nothing.txt"}, "");
  EXPECT_EQ(missing.checked.output, missing.plain.output);
  EXPECT_EQ(missing.checked.status, 1);
}

TEST(check_mode, VersionAndOptionsAnywhere) {
  work_dir dir;
  const marlin_outcome v = run_marlin(dir.path(), {"--version"}, "");
  EXPECT_EQ(v.status, 0);
  // MARLIN_VERSION has to be a string literal, as the compiler joins it with its neighbours into
  // one text.
  EXPECT_EQ(v.output, "marlin " MARLIN_VERSION "\n");
  // A later option word is an option too, not a file name.
  const marlin_outcome later = run_marlin(dir.path(), {"--check", "--report"}, "");
  // If --report were taken for a file name here, the error would be about an input and not about
  // the two options.
  EXPECT_EQ(later.status, 1);
  EXPECT_EQ(later.output,
            "*** ERROR: --check and --report cannot be given together - see marlin --help\n");
}

}  // namespace

namespace {

// The figures the report adds: after each test line, the count and the
// figures, up to the next line of the run's own.
bool is_report_line(const std::string& line) {
  // Each label is compared with its exact spacing. A figure added to the report needs its label
  // here; otherwise its line stays in the text and the report run no longer equals the plain one.
  for (const char* label :
       {"Test examples : ", "Average loss  : ", "Accuracy  : ", "Precision : ", "Recall    : ",
        "Mean absolute error : ", "Mean squared error  : ", "Balanced accuracy : ", "AUC : "}) {
    if (line.rfind(label, 0) == 0) return true;
  }
  return false;
}

// Reduces an output to what a report run and a plain run must share. It also tells through
// after_each_test whether every test line is followed directly by its count of examples.
std::string without_report_and_times(const std::string& output, bool& after_each_test) {
  std::string kept;
  // Figures are dropped only after "Starting tests", so a line with the same label printed earlier
  // remains part of the comparison.
  bool in_tests = false;
  // Starts as true and can only turn false: one test line without its figures decides for the
  // whole output, and an output without tests leaves it true.
  after_each_test = true;
  const std::vector<std::string> lines = lines_of(output);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line == "Starting tests") in_tests = true;
    if (line.rfind("Testing examples from file ", 0) == 0) {
      after_each_test =
          after_each_test && k + 1 < lines.size() && lines[k + 1].rfind("Test examples : ", 0) == 0;
    }
    if (in_tests && is_report_line(line)) continue;
    // The time table differs from run to run.
    if (line.find(" : ") != std::string::npos && line.back() == 's') continue;
    // Only lines that are neither figures nor times get here. The look at the last character above
    // is reached only when " : " was found, so it never meets an empty line.
    kept += line + "\n";
  }
  return kept;
}

// A report run prints and writes what the plain run does, with the figures
// of every test after its line.
TEST(report_mode, AddsOnlyTheFiguresOfEachTest) {
  // The added line continues the examples of pattern_set and makes them four, two of each class.
  const std::string pattern_train = "@parameters\npattern\nC 1\n" + pattern_set + "-1 -2\n";
  const std::string regression_train =
      "@parameters\nregression\nC 1\nepsilon 0.1\n@examples\n1 1\n2 2\n3 3.5\n4 3.9\n";
  // In the first run a set to predict stands between two test sets, so figures must appear after
  // each test and not just once at the end. The second run covers regression, which has figures of
  // its own.
  const std::vector<std::vector<text_file>> runs = {
      {{"train", pattern_train},
       {"a", "@examples\n1 3\n-1 -3\n1 -0.5\n"},
       {"p", "@examples\nformat x\n0.5\n"},
       {"b", "@examples\n-1 1\n"}},
      {{"train", regression_train}, {"a", "@examples\n2.5 2\n5 4\n"}},
  };
  for (const std::vector<text_file>& files : runs) {
    std::vector<std::string> args;
    for (const text_file& f : files) args.push_back(f.name);
    std::vector<std::string> outputs, written;
    // The order fixes the indices used below: 0 is the plain run, 1 the report run.
    for (const bool report : {false, true}) {
      work_dir dir;
      for (const text_file& f : files) std::ofstream(fs::path(dir.path()) / f.name) << f.text;
      std::vector<std::string> full = args;
      if (report) full.insert(full.begin(), "--report");
      const marlin_outcome got = run_marlin(dir.path(), full, "");
      ASSERT_EQ(got.status, 0) << got.output;
      bool after_each_test = false;
      outputs.push_back(without_report_and_times(got.output, after_each_test));
      // The plain run prints no figures, so the flag says something only about the report run.
      if (report) {
        EXPECT_TRUE(after_each_test) << got.output;
      }
      std::string files_written;
      // A file that cannot be opened reads as empty but still leaves its name in the text. The
      // second run, which has no p, can therefore use the same list, and a file with content that
      // only one run wrote still shows as a difference.
      for (const char* name : {"train.svm", "p.pred", "accuracy.dat", "wtest.dat"}) {
        std::ifstream in(fs::path(dir.path()) / name, std::ios::binary);
        files_written +=
            std::string(name) + ":" +
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) +
            "\n";
      }
      written.push_back(files_written);
    }
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(written[1], written[0]);
    // Guards against two outputs that are equal only because no test was run.
    EXPECT_NE(outputs[0].find("Testing examples from file a"), std::string::npos);
  }
}

// Three test examples by hand: the dot kernel on the standardised line
// gives f(x) = x in input units (see the quick start of the reference), so
// x = 3, -3, -0.5 predict 3, -3, -0.5: two right, one positive missed.
TEST(report_mode, ClassificationFiguresByHand) {
  work_dir dir;
  std::ofstream(fs::path(dir.path()) / "train") << "@parameters\npattern\nC 10\n@examples\n"
                                                   "1 1\n1 2\n-1 -1\n-1 -2\n";
  // The targets are 1, -1 and 1, so the last example, predicted as -0.5, is the one on the wrong
  // side.
  std::ofstream(fs::path(dir.path()) / "test") << "@examples\n1 3\n-1 -3\n1 -0.5\n";
  const marlin_outcome got = run_marlin(dir.path(), {"--report", "train", "test"}, "");
  ASSERT_EQ(got.status, 0) << got.output;
  std::ostringstream want;
  // Eight digits are needed to match the program's own figures: 2/3 is printed as 0.66666667,
  // while 1.0 and 0.5 come out as 1 and 0.5.
  want.precision(8);
  // Loss of the missed one: |prediction - target| = 1.5, over 3 examples.
  want << "Testing examples from file test\nTest examples : 3\nAverage loss  : " << 1.5 / 3
       << "\nAccuracy  : " << 2.0 / 3 << "\nPrecision : " << 1.0 << "\nRecall    : " << 0.5 << "\n";
  // Recall 1/2, specificity 1; both positives (3, -0.5) above the negative (-3).
  want << "Balanced accuracy : " << 0.75 << "\nAUC : " << 1.0 << "\n";
  // Searches for the figures as one block, so their order and the absence of other lines between
  // them are checked too.
  EXPECT_NE(got.output.find(want.str()), std::string::npos) << got.output;
}

}  // namespace
