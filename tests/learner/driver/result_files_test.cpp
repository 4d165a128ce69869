/*
 * Checks what a run leaves behind: prediction, example, weight and accuracy files, the messages on
 * the console and the status returned at the end. The fill helpers build small example sets whose
 * scaling and multipliers are simple enough to work out by hand, and the tests compare the text or
 * floats read back with literal values. Files with a free name go through scratch_file.
 * write_weight_file and write_accuracy take no path and write into the working folder, so their
 * tests move the whole process into a temporary folder and must move it back before deleting that
 * folder.
 */
#include "driver/result_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "examples/example_set.h"
#include "learner/support/console_capture.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

namespace fs = std::filesystem;

// The process id in the name keeps parallel test processes apart. Two objects in one process share
// the same path, so only one may be alive at a time.
class scratch_file {
 public:
  scratch_file()
      : path_(fs::temp_directory_path() /
              ("marlin_runner_" + std::to_string(::getpid()) + ".pred")) {}
  ~scratch_file() {
    // The error_code overload reports failure without throwing, which a destructor must not do,
    // and a file that was never created is no error.
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  std::string name() const { return path_.string(); }
  // A file that cannot be opened gives an empty vector, so a failed write shows up as a mismatch
  // in the comparison and not as an exception.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  fs::path path_;
};

// A predicted set as the runner holds it: attributes scaled with the
// training statistics, targets already in the units of the input.
void fill_predicted(example_set& set) {
  set.set_dim(1);
  const double first[3] = {1.0, 8.0, 0.0};    // scaled attribute 1, prediction 8
  const double second[3] = {-0.5, 2.5, 0.0};  // scaled attribute -0.5, prediction 2.5
  set.add_example(first);
  set.add_example(second);
  set.set_has_y();
  set.compress();
  // Index 0 belongs to the attribute and the last index, 1, to the target. If the target were
  // mapped back too, prediction 8 would come out as 10 + 5 * 8 = 50, so the expected 8 proves it
  // was left alone.
  const double exp[2] = {2.0, 10.0};
  const double var[2] = {3.0, 5.0};
  set.set_scaling(exp, var);
  example_format f;
  // These positions put the attribute before the target, giving "format xy" and the row "5 8". A
  // set left with the default layout writes the target first.
  f.where_x = 1;
  f.where_y = 0;
  set.set_format(f);
}

TEST(WritePredictions, TargetsStayInInputUnitsAndAttributesAreMappedBack) {
  example_set set;
  fill_predicted(set);
  scratch_file file;
  ASSERT_TRUE(write_predictions(file.name(), set));
  const std::vector<std::string> expected = {
      "@examples",
      "# svm example set",
      "dimension 1",
      "number 2",
      "b 0",
      "format xy",
      // 2 + 3 * 1 = 5 and 2 + 3 * -0.5 = 0.5; the predictions as they were.
      "5 8",
      "0.5 2.5",
  };
  EXPECT_EQ(file.lines(), expected);
}

// Trained examples over positions 0, 2 and 6 of 8, multipliers 0.5 and -2.
void fill_trained(example_set& set) {
  set.set_dim(8);
  // Each pair is the value and then its position, so {3, 0} is value 3 at position 0. Position 6
  // occurs in both examples so that their contributions can cancel.
  const svm_attribute first[] = {{3, 0}, {1, 6}};
  const svm_attribute second[] = {{1, 2}, {0.25, 6}};
  set.add_example_sparse(2, first, 1, 0.5);
  set.add_example_sparse(2, second, -1, -2);
  set.compress();
}

TEST(WeightVector, SumsAlphaTimesValuesPerPositionAndIsZeroElsewhere) {
  example_set set;
  fill_trained(set);
  // 0.5 * 3 at 0; -2 * 1 at 2; 0.5 * 1 - 2 * 0.25 = 0 at 6.
  EXPECT_EQ(weight_vector(set), (std::vector<double>{1.5, 0, -2, 0, 0, 0, 0, 0}));
}

TEST(WeightVector, ScaledSetIsMappedBackPositionByPosition) {
  example_set set;
  fill_trained(set);
  // var 2 at 0, 4 at 5 (no example there), none elsewhere; target var 3.
  const double exp[9] = {0, 0, 0, 0, 0, 1, 0, 0, 0};
  // The weight at a position is divided by its var and multiplied by the target's var, the last
  // entry. A var of 0 divides by nothing: position 2 gives -2 * 3 = -6. Position 5 has statistics
  // but no example and stays 0.
  const double var[9] = {2, 0, 0, 0, 0, 4, 0, 0, 3};
  set.set_scaling(exp, var);
  EXPECT_EQ(weight_vector(set), (std::vector<double>{1.5 / 2 * 3, 0, -6, 0, 0, 0, 0, 0}));
}

TEST(WeightFile, HoldsTheWeightVectorAsFloats) {
  example_set set;
  fill_trained(set);
  const double exp[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  const double var[9] = {2, 0, 0, 0, 0, 0, 0, 0, 3};
  set.set_scaling(exp, var);
  // Remembered before the move, because the writer creates wtest.dat in whatever folder is
  // current.
  const fs::path here = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("marlin_wtest_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  ASSERT_TRUE(write_weight_file(set));
  std::ifstream in("wtest.dat", std::ios::binary);
  // One slot more than the eight expected floats: the read runs into the end of the file, and
  // gcount then proves that nothing follows the eighth value.
  std::vector<float> got(9, -1);
  in.read(reinterpret_cast<char*>(got.data()), 9 * sizeof(float));
  EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(8 * sizeof(float)));
  // Step out first, since removing the folder the process stands in can fail, and later tests rely
  // on the old working folder.
  fs::current_path(here);
  fs::remove_all(dir);
  got.resize(8);
  std::vector<float> want;
  for (const double w : weight_vector(set)) want.push_back(static_cast<float>(w));
  EXPECT_EQ(got, want);
  // The expected vector comes from weight_vector itself, so this fixed value, 1.5 / 2 * 3, keeps
  // an error shared by both sides from passing. It is exact in a float.
  EXPECT_EQ(got[0], 2.25f);
}

TEST(WritePredictions, SetWithoutStatisticsIsWrittenAsStored) {
  example_set set;
  set.set_dim(1);
  const double v[3] = {4.0, -1.25, 0.0};
  set.add_example(v);
  set.set_has_y();
  set.compress();
  scratch_file file;
  ASSERT_TRUE(write_predictions(file.name(), set));
  const auto lines = file.lines();
  // Six header lines and the single row. The row follows at index 6, so the count must hold before
  // it is read.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "@examples");
  EXPECT_EQ(lines[6], "-1.25 4");  // default layout: target first
}

TEST(WriteExampleFile, UsesTheRequestedPrecision) {
  example_set set;
  set.set_dim(1);
  const double v[3] = {1.0 / 3.0, 1.0, 0.0};
  set.add_example(v);
  set.set_has_y();
  set.compress();
  scratch_file file;
  ASSERT_TRUE(write_example_file(file.name(), set, 16, false));
  const auto lines = file.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "# svm example set");
  // The writer caps the digits at 15.
  EXPECT_EQ(lines[5], "1 0.333333333333333");
}

TEST(WriteExampleFile, AFileThatCannotBeCreatedIsReported) {
  example_set set;
  set.set_dim(1);
  const double v[3] = {1.0, 1.0, 0.0};
  set.add_example(v);
  set.compress();
  // The parent folder does not exist, so creating the file fails whatever rights the user has.
  const std::string name = (fs::temp_directory_path() / "marlin_no_such_dir" / "x.svm").string();
  console_capture console;
  EXPECT_FALSE(write_example_file(name, set, 16, false));
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{"*** ERROR: Could not write file \"" + name + "\""});
}

// "accuracy.dat" in the working folder, written in fixed notation with six
// decimals; a folder in its place makes it unwritable.
TEST(WriteAccuracy, SixDecimalsOrAWarningWhenItCannotBeWritten) {
  const fs::path folder = fs::temp_directory_path() / ("marlin_accuracy_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  {
    console_capture console;
    EXPECT_TRUE(write_accuracy(2.0 / 3.0));
    EXPECT_EQ(console.text(), "");
  }
  std::stringstream text;
  // Streaming the buffer copies the file with its newline, which reading line by line would drop.
  text << std::ifstream("accuracy.dat").rdbuf();
  EXPECT_EQ(text.str(), "0.666667\n");
  // The file has to go first, because a folder cannot be created under a name that a file holds.
  // Opening a folder for writing then fails even for a privileged user.
  fs::remove("accuracy.dat");
  fs::create_directory("accuracy.dat");
  {
    console_capture console;
    EXPECT_FALSE(write_accuracy(1));
    EXPECT_EQ(console.lines(), std::vector<std::string>{"WARNING: could not write file accuracy.dat"});
  }
  fs::current_path(before);
  fs::remove_all(folder);
}

TEST(EndOfRun, LostResultsGiveStatusTwoAndTheClosingLineNeedsVerbosity) {
  struct row {
    int unwritten, verbosity, status;
    std::vector<std::string> lines;
  };
  const std::string lost =
      "*** ERROR: 3 result file(s) could not be written, the results of this run are incomplete.";
  // At verbosity 1 a good run is silent, and the closing line appears at 2. Lost files replace
  // that line with the error, which is printed even at verbosity 0.
  const std::vector<row> rows = {
      {0, 1, 0, {}},
      {0, 2, 0, {"marlin ended successfully."}},
      {3, 2, results_unwritten_status, {lost}},
      {3, 0, results_unwritten_status, {lost}},
  };
  for (const row& r : rows) {
    parameter_set p;
    p.verbosity = r.verbosity;
    console_capture console;
    EXPECT_EQ(end_of_run(r.unwritten, p), r.status) << r.unwritten << " " << r.verbosity;
    EXPECT_EQ(console.lines(), r.lines) << r.unwritten << " " << r.verbosity;
  }
}

}  // namespace

}  // namespace marlin
