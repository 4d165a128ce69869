// Complete runs of the marlin program, started as a child process in a
// fresh directory per case.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "marlin_run.h"

namespace {

namespace fs = std::filesystem;

// Feeds generated example sets to marlin and checks what it prints, the status it returns and the
// files it leaves. A scratch_dir holds the inputs, starts the program and hands back its lines in
// a run_output; inputs must be written before run, results read after it and before the object
// goes out of scope. The table from run_cases covers the order of steps and messages by line
// prefixes, while the separate tests parse result files and compare their numbers.
struct run_output {
  // Stays at -1 when no directory could be made, which matches none of the statuses the tests
  // expect.
  int status = -1;
  std::vector<std::string> lines;
};

// Owns a temporary directory tree for its own lifetime: the constructor makes it and the
// destructor deletes it with everything the run wrote.
class scratch_dir {
 public:
  // The run's own files (standard input and output) go beside the working
  // directory, so the working directory is one level down.
  scratch_dir() {
    std::string pattern = (fs::temp_directory_path() / "marlin_runner_XXXXXX").string();
    // On failure both paths stay empty; run then returns its default outcome and the destructor
    // deletes nothing.
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    path_ = root_ / "work";
    fs::create_directory(path_);
  }
  ~scratch_dir() {
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }
  // A copy would delete the same tree, possibly while the other object still uses it.
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::string& text) const {
    // The unnamed stream is closed at the end of this statement, so the text is in the file before
    // a run can start.
    std::ofstream(path_ / name) << text;
  }
  // A file that cannot be opened gives an empty vector, not an error, so callers assert the number
  // of lines before they index.
  std::vector<std::string> read_lines(const std::string& name) const {
    std::vector<std::string> lines;
    std::ifstream in(path_ / name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // True for a folder of that name as well as for a file.
  bool exists(const std::string& name) const { return fs::exists(path_ / name); }

  run_output run(const std::vector<std::string>& args) const {
    run_output out;
    if (path_.empty()) return out;
    const marlin_outcome done = run_marlin(path_.string(), args, "");
    out.status = done.status;
    // All of the output comes first and the error text after it, whatever the order in time. An
    // order check across the two therefore says nothing about when the lines were printed.
    std::istringstream in(done.output + done.errors);
    for (std::string line; std::getline(in, line);) out.lines.push_back(line);
    return out;
  }

 private:
  fs::path root_;
  fs::path path_;
};

bool starts_with(const std::string& s, const std::string& prefix) {
  // Searching backwards from position 0 can match only at the very start, so the rest of a long
  // line is not scanned.
  return s.rfind(prefix, 0) == 0;
}

// Classes alternate in input order so that every window and fold sees both.
std::string pattern_examples(int n, bool with_targets) {
  std::ostringstream out;
  for (int k = 0; k < n; ++k) {
    const bool positive = k % 2 == 0;
    // Example 0 is (1, 2), example 1 is (-1.2, -1.35) and example 2 is (1.6, 1.8). The first
    // attribute is at least 1 for one class and at most -1.2 for the other, so it separates them
    // for every n.
    const double x1 = positive ? 1.0 + 0.3 * k : -1.0 - 0.2 * k;
    const double x2 = positive ? 2.0 - 0.1 * k : -1.5 + 0.15 * k;
    if (with_targets) out << (positive ? "1 " : "-1 ");
    out << x1 << " " << x2 << "\n";
  }
  return out.str();
}

// The extra text lands inside the @parameters section. Each line in it needs its own newline, or
// "@kernel" would be glued to the last one.
std::string pattern_training(int n, const std::string& extra_parameters) {
  return "@parameters\npattern\n" + extra_parameters + "@kernel\ntype dot\n@examples\n" +
         pattern_examples(n, true);
}

// Starts without an "@examples" line; a caller that puts several sets into one file has to add it
// before each.
std::string prediction_set(int n) { return "format x\n" + pattern_examples(n, false); }
// Same points as prediction_set for equal n, but each row keeps its class label in front.
std::string test_set(int n) { return "@examples\n" + pattern_examples(n, true); }

struct run_case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> files;
  // Gives the order in which the program is told of the files; the order in files only decides
  // which is written first.
  std::vector<std::string> args;
  int status;
  // Other lines may stand between two entries, and one output line satisfies at most one entry. To
  // expect a line twice, list it twice.
  std::vector<std::string> in_order;  // line prefixes that must appear in this order
  std::vector<std::string> absent;    // line prefixes that must not appear
  std::vector<std::string> made;      // files the run must write
  std::vector<std::string> not_made;  // files the run must not write
};

// Returns the table by value, and each row is independent of the others. The blocked machine file
// needs a folder that the row cannot express; the Cases test makes it when it meets that row's
// name.
std::vector<run_case> run_cases() {
  const std::string sep = "----------------------------------------";
  // Some expected numbers follow from the parameters. Ten folds on 7 examples are cut to 7. Five
  // folds with a window of 2 leave 5 - 2 = 3 steps, numbered 3 to 5, and a window of 5 leaves
  // none, hence status 1. Adding 1 from Cmin 1 to Cmax 3 tries 1, 2 and 3; multiplying by 10 from
  // 0.01 to 100 tries five values. With factor 1 the next C is 1 again, so the search must stop or
  // it would never reach Cmax.
  return {
      {"train, save and predict",
       {{"train.txt", pattern_training(8, "")}, {"test.txt", prediction_set(3)}},
       {"train.txt", "test.txt"},
       0,
       {"   read 3 examples, format x, dimension = 2.", "Saving trained SVM to train.txt.svm", sep,
        "Starting tests", "Predicting examples from file test.txt", "marlin ended successfully."},
       {"Testing examples from file"},
       {"train.txt.svm", "test.txt.pred"},
       {}},
      {"test sets newest first",
       {{"train.txt", pattern_training(8, "")},
        {"a.txt", test_set(3)},
        {"b.txt", prediction_set(3)},
        {"c.txt", test_set(3)}},
       {"train.txt", "a.txt", "b.txt", "c.txt"},
       0,
       {"Starting tests", "Testing examples from file c.txt", "Predicting examples from file b.txt",
        "Testing examples from file a.txt"},
       {},
       {"b.txt.pred", "accuracy.dat"},
       {"a.txt.pred", "c.txt.pred"}},
      {"more folds than examples is leave-one-out",
       {{"train.txt", pattern_training(7, "cross_validation 10\n")}},
       {"train.txt"},
       0,
       {"beginning 7-fold crossvalidation", sep, "1st step", "2nd step", "3rd step", "4th step",
        "5th step", "6th step", "7th step", "Results of 7-fold cross-validation:",
        "-- Training set: --", "-- Test set: --", "marlin ended successfully."},
       {"8th step", "Saving trained SVM to", "Starting tests"},
       {},
       {"train.txt.svm"}},
      {"cross-validation re-trains for the tests and writes no machine",
       {{"train.txt", pattern_training(8, "cross_validation 4\n")}, {"test.txt", test_set(3)}},
       {"train.txt", "test.txt"},
       0,
       {"beginning 4-fold crossvalidation",
        "Results of 4-fold cross-validation:", "Re-training SVM on whole example set for testing",
        "Starting tests", "Testing examples from file test.txt", "marlin ended successfully."},
       {"Saving trained SVM to"},
       {},
       {"train.txt.svm"}},
      {"sliding window steps and summary",
       {{"train.txt", pattern_training(20, "cross_validation 5\ncv_window 2\n")}},
       {"train.txt"},
       0,
       {"beginning 3 sliding window steps", "3rd step", "4th step", "5th step",
        "Results of 3-fold cross-validation:"},
       {"1st step", "2nd step", "6th step"},
       {},
       {"train.txt.svm"}},
      {"sliding window without a step ends the run",
       {{"train.txt", pattern_training(10, "cross_validation 5\ncv_window 5\n")}},
       {"train.txt"},
       1,
       {"*** ERROR: cv_window 5 leaves no sliding window step with 5 folds, exiting."},
       {"beginning", "Results of", "marlin ended successfully."},
       {},
       {"train.txt.svm"}},
      {"additive search",
       {{"train.txt", pattern_training(8, "search_C a\nCmin 1\nCmax 3\nCdelta 1\n")}},
       {"train.txt"},
       0,
       {"starting search for C", "C = 1 :", "C = 2 :", "C = 3 :", "*** Optimal C is ",
        "result:", "re-training without CV and C = ", "Saving trained SVM to train.txt.svm",
        "marlin ended successfully."},
       {"C = 4 :", "C in ["},
       {"train.txt.svm"},
       {}},
      {"multiplicative search",
       {{"train.txt", pattern_training(8, "search_C m\nCmin 0.01\nCmax 100\nCdelta 10\n")}},
       {"train.txt"},
       0,
       {"starting search for C", "C = 0.01 :", "C = 0.1 :", "C = 1 :", "C = 10 :", "C = 100 :",
        "*** Optimal C is ", "re-training without CV and C = "},
       {"C = 1000 :"},
       {"train.txt.svm"},
       {}},
      {"multiplicative search with factor 1 ends after one candidate",
       {{"train.txt", pattern_training(8, "search_C m\nCmin 1\nCmax 10\nCdelta 1\n")}},
       {"train.txt"},
       0,
       {"C = 1 :", "*** WARNING: the next C (1) is not greater than 1, ending the search for C",
        "*** Optimal C is 1", "re-training without CV and C = 1", "marlin ended successfully."},
       {"C = 10 :"},
       {"train.txt.svm"},
       {}},
      {"golden-section search",
       {{"train.txt", pattern_training(8, "search_C g\nCmin 1\nCmax 100\nCdelta 0.1\n")}},
       {"train.txt"},
       0,
       {"starting search for C", "C in [1,100]", "C in [", "*** Optimal C is ",
        "result:", "re-training without CV and C = "},
       {"C = 1 :"},
       {"train.txt.svm"},
       {}},
      {"search with cross-validation still writes the machine",
       {{"train.txt", pattern_training(8, "cross_validation 4\nsearch_C a\nCmin 1\nCmax 2\n")}},
       {"train.txt"},
       0,
       {"starting search for C", "C = 1 :", "accuracy = ", "C = 2 :", "*** Optimal C is ",
        "re-training without CV and C = ", "Saving trained SVM to train.txt.svm"},
       {"predicted accuracy = ", "Re-training SVM on whole example set for testing"},
       {"train.txt.svm"},
       {}},
      {"verbosity 1 is quiet but still writes the machine",
       {{"train.txt", pattern_training(8, "verbosity 1\nsearch_C a\nCmin 1\nCmax 2\n")},
        {"test.txt", prediction_set(3)}},
       {"train.txt", "test.txt"},
       0,
       {"*** Optimal C is ", "re-training without CV and C = ", "Starting tests",
        "Predicting examples from file test.txt"},
       {"starting search for C", "C = 1 :", "result:", "Saving trained SVM to",
        "marlin ended successfully."},
       {"train.txt.svm", "test.txt.pred"},
       {}},
      {"nu classification is selected by nu",
       {{"train.txt", pattern_training(8, "nu 0.5\n")}, {"test.txt", test_set(3)}},
       {"train.txt", "test.txt"},
       0,
       {"Saving trained SVM to train.txt.svm", "Testing examples from file test.txt",
        "marlin ended successfully."},
       {"*** ERROR"},
       {"train.txt.svm"},
       {}},
      {"nu regression is selected by nu without pattern",
       {{"train.txt", "@parameters\nregression\nnu 0.5\n@kernel\ntype dot\n@examples\n" +
                          pattern_examples(8, true)},
        {"test.txt", prediction_set(3)}},
       {"train.txt", "test.txt"},
       0,
       {"Saving trained SVM to train.txt.svm", "Predicting examples from file test.txt",
        "marlin ended successfully."},
       {"*** ERROR"},
       {"train.txt.svm", "test.txt.pred"},
       {}},
      {"distribution estimation is selected before nu",
       {{"train.txt", pattern_training(8, "distribution\nnu 0.5\n")}},
       {"train.txt"},
       0,
       {"examples in distribution support : ", "Saving trained SVM to train.txt.svm",
        "marlin ended successfully."},
       {"*** ERROR"},
       {"train.txt.svm"},
       {}},
      // The run goes on, but does not end as a complete one.
      {"a machine file that cannot be written is reported",
       {{"train.txt", pattern_training(8, "")}},
       {"train.txt"},
       2,
       {"Saving trained SVM to train.txt.svm", "*** ERROR: Could not write file \"train.txt.svm\"",
        "*** ERROR: 1 result file(s) could not be written, the results of this run are "
        "incomplete."},
       {"marlin ended successfully."},
       {},
       {}},
  };
}

TEST(MarlinRun, Cases) {
  for (const run_case& c : run_cases()) {
    // Adds the case name to each failure message below, since all rows share one test.
    SCOPED_TRACE(c.name);
    // Made anew in each pass, so a result file of one case cannot satisfy the file checks of the
    // next.
    scratch_dir dir;
    for (const auto& [name, text] : c.files) dir.write(name, text);
    // Tied to the exact text of the row's name: if that is changed in the table alone, no folder
    // is made and the row fails.
    if (c.name == "a machine file that cannot be written is reported") {
      fs::create_directory(dir.path() / "train.txt.svm");
    }
    const run_output out = dir.run(c.args);
    EXPECT_EQ(out.status, c.status);
    std::size_t next = 0;
    for (const std::string& line : out.lines) {
      // Walks the output once and moves to the next prefix only after the current one was met. For
      // "3rd step", "4th step", an output with the 4th before the 3rd stops at next = 1.
      if (next < c.in_order.size() && starts_with(line, c.in_order[next])) ++next;
    }
    // The prefix shown is the first one not met; those after it were not looked for.
    EXPECT_EQ(next, c.in_order.size())
        << "missing or out of order: " << (next < c.in_order.size() ? c.in_order[next] : "");
    for (const std::string& prefix : c.absent) {
      for (const std::string& line : out.lines) EXPECT_FALSE(starts_with(line, prefix)) << line;
    }
    for (const std::string& f : c.made) EXPECT_TRUE(dir.exists(f)) << f;
    for (const std::string& f : c.not_made) EXPECT_FALSE(dir.exists(f)) << f;
    // Compared only for a run with status 0. It comes after the file checks, so nothing the call
    // does in the directory can influence them.
    if (out.status == 0) {
      std::vector<text_file> inputs;
      for (const auto& [name, text] : c.files) inputs.push_back({name, text});
      EXPECT_EQ(check_disagrees_with_run(dir.path().string(), inputs, c.args, ""), "");
    }
    // Looks at the whole test, not just this case: the first failing row prints its output and
    // ends the loop, and later rows are not run.
    if (HasFailure()) {
      for (const std::string& line : out.lines) std::cout << "  | " << line << "\n";
      return;
    }
  }
}

TEST(MarlinRun, GoldenSectionOptimumCarriesItsHalfWidth) {
  scratch_dir dir;
  dir.write("train.txt", pattern_training(8, "search_C g\nCmin 1\nCmax 100\nCdelta 0.1\n"));
  const run_output out = dir.run({"train.txt"});
  // Counted because the loop alone would pass if the line were never printed; the final check
  // wants it exactly once.
  int found = 0;
  for (const std::string& line : out.lines) {
    if (!starts_with(line, "*** Optimal C is ")) continue;
    ++found;
    EXPECT_NE(line.find(" +/-"), std::string::npos) << line;
  }
  EXPECT_EQ(found, 1);
}

TEST(MarlinRun, PredictionFileHeaderAndFormatLine) {
  scratch_dir dir;
  dir.write("train.txt", pattern_training(8, ""));
  dir.write("test.txt", prediction_set(3));
  ASSERT_EQ(dir.run({"train.txt", "test.txt"}).status, 0);
  const auto lines = dir.read_lines("test.txt.pred");
  // Six header lines and one row for each of the 3 examples; the assertion also guards the
  // indexing below.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "@examples");
  EXPECT_EQ(lines[1], "# svm example set");
  EXPECT_EQ(lines[2], "dimension 2");
  EXPECT_EQ(lines[3], "number 3");
  EXPECT_TRUE(starts_with(lines[4], "b "));
  EXPECT_EQ(lines[5], "format xy");
  // Attributes come back in the units of the input, then the prediction.
  double x1 = 0, x2 = 0, y = 0;
  // A column that is missing leaves its variable at 0, which fails the checks that follow.
  std::istringstream(lines[6]) >> x1 >> x2 >> y;
  EXPECT_DOUBLE_EQ(x1, 1.0);
  EXPECT_DOUBLE_EQ(x2, 2.0);
  // Only the sign is checked, as the exact value depends on the trained machine.
  EXPECT_GT(y, 0);  // the first example lies on the positive side
}

// Turns each line from index header on into a row of numbers. Machine files are read with header 5
// and prediction files with 6, because the latter have a "b" line more before their format line.
// Too few lines give an empty result.
std::vector<std::vector<double>> numbers_after_header(const std::vector<std::string>& lines,
                                                      std::size_t header) {
  std::vector<std::vector<double>> rows;
  for (std::size_t k = header; k < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    std::vector<double> row;
    // Stops at the first token that is not a number. The row is stored even when empty, so rows
    // and lines stay in step.
    for (double v; in >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

// Trains in one directory, then gives the machine file to a second run as its training set. Both
// runs predict the same five points, so multipliers and predictions can be compared row by row.
TEST(MarlinRun, MachineFileReadBackPredictsTheSame) {
  const std::string setup = "@parameters\npattern\n@kernel\ntype radial\ngamma 0.5\n";
  const std::string examples = pattern_examples(12, true);
  scratch_dir first;
  first.write("setup.txt", setup);
  first.write("train.txt", examples);
  first.write("test.txt", prediction_set(5));
  ASSERT_EQ(first.run({"setup.txt", "train.txt", "test.txt"}).status, 0);
  const auto machine = first.read_lines("train.txt.svm");
  ASSERT_GT(machine.size(), 5u);
  EXPECT_EQ(machine[0], "# svm example set");
  // Fixes the column order the comparison relies on: target, two attributes, multiplier, so the
  // multiplier is at index 3.
  EXPECT_EQ(machine[4], "format yxa");

  // No iteration: the second run predicts with the multipliers and bias
  // read from the machine file, recomputing only the kernel sums.
  scratch_dir second;
  second.write("setup.txt",
               "@parameters\npattern\nmax_iterations 0\n@kernel\ntype radial\ngamma 0.5\n");
  {
    // The inner block closes this stream before the second run starts; left open, the last lines
    // could still be in its buffer.
    std::ofstream copy(second.path() / "machine.txt");
    for (const std::string& line : machine) copy << line << "\n";
  }
  second.write("test.txt", prediction_set(5));
  const run_output out = second.run({"setup.txt", "machine.txt", "test.txt"});
  ASSERT_EQ(out.status, 0);
  int warm = 0;
  // Compares the whole line, unlike the prefix checks elsewhere.
  for (const std::string& line : out.lines)
    warm += line == "Initialising variables, this may take some time." ? 1 : 0;
  EXPECT_GE(warm, 1);

  // The machine written back holds the same multipliers.
  const auto written = numbers_after_header(machine, 5);
  const auto rewritten = numbers_after_header(second.read_lines("machine.txt.svm"), 5);
  // Row k is compared with row k, so the second run must keep both the number and the order of the
  // examples.
  ASSERT_EQ(rewritten.size(), written.size());
  for (std::size_t k = 0; k < written.size(); ++k) {
    ASSERT_EQ(rewritten[k].size(), 4u);
    // The relative part allows for rounding, and the small constant keeps the allowance above zero
    // for a multiplier of exactly 0.
    EXPECT_NEAR(rewritten[k][3], written[k][3], 1e-12 * std::fabs(written[k][3]) + 1e-15) << k;
  }

  const auto before = numbers_after_header(first.read_lines("test.txt.pred"), 6);
  const auto after = numbers_after_header(second.read_lines("test.txt.pred"), 6);
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    ASSERT_EQ(before[k].size(), 3u);
    ASSERT_EQ(after[k].size(), 3u);
    // Columns 0 and 1 are the attributes and column 2 is the prediction. A value of 1.23456 ends
    // in steps of 0.00001, and its allowance is about 0.0000123, so one step in the last digit
    // passes.
    for (int v = 0; v < 3; ++v) {
      // Six significant digits are written.
      EXPECT_NEAR(after[k][v], before[k][v], 1e-5 * std::fabs(before[k][v]) + 1e-9)
          << k << " " << v;
    }
  }
}

TEST(MarlinRun, RegressionPredictionsAreWrittenInInputUnits) {
  // y = 2x + 1; the targets are scaled for training (the default).
  std::ostringstream training;
  training << "@parameters\nregression\nC 1000\n@kernel\ntype dot\n@examples\n";
  // The target comes first: x = 3 gives the row "7 3".
  for (int x = 0; x < 10; ++x) training << 2 * x + 1 << " " << x << "\n";
  scratch_dir dir;
  dir.write("train.txt", training.str());
  dir.write("test.txt", "format x\n3.5\n12\n-2\n");
  ASSERT_EQ(dir.run({"train.txt", "test.txt"}).status, 0);
  const auto rows = numbers_after_header(dir.read_lines("test.txt.pred"), 6);
  // 3.5 lies between training points, while 12 and -2 lie outside their range of 0 to 9. A
  // prediction left in scaled units would miss these values.
  const std::vector<std::pair<double, double>> expected = {{3.5, 8}, {12, 25}, {-2, -3}};
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    ASSERT_EQ(rows[k].size(), 2u);
    EXPECT_DOUBLE_EQ(rows[k][0], expected[k].first);
    // The trained line need only be close to the true one, whereas the attribute above must come
    // back exactly.
    EXPECT_NEAR(rows[k][1], expected[k].second, 0.05) << expected[k].first;
  }
  // The machine file keeps the training targets in input units too.
  const auto machine = numbers_after_header(dir.read_lines("train.txt.svm"), 5);
  // All ten training examples are expected in the file in input order, which lets the loop use x
  // as the row index.
  ASSERT_EQ(machine.size(), 10u);
  for (int x = 0; x < 10; ++x) EXPECT_NEAR(machine[x][0], 2 * x + 1, 1e-9) << x;
}

}  // namespace

namespace {

TEST(MarlinRun, TwoPredictionSetsOfOneFileShareTheirFileAndTheLastProcessedWins) {
  scratch_dir dir;
  dir.write("train.txt", pattern_training(8, ""));
  // Read first: 3 examples; read last (so processed first): 5 examples.
  dir.write("sets.txt", "@examples\n" + prediction_set(3) + "@examples\n" + prediction_set(5));
  const run_output out = dir.run({"train.txt", "sets.txt"});
  ASSERT_EQ(out.status, 0);
  int predicted = 0;
  for (const std::string& line : out.lines) {
    predicted += line == "Predicting examples from file sets.txt" ? 1 : 0;
  }
  // Shows that both sets were processed; the file alone could not tell, as it holds one of them.
  EXPECT_EQ(predicted, 2);
  const auto lines = dir.read_lines("sets.txt.pred");
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[3], "number 3");
  // Six header lines and 3 rows. Results of the larger set would give 11 lines, and appending one
  // set to the other would give more still.
  EXPECT_EQ(lines.size(), 6u + 3u);
}

}  // namespace
