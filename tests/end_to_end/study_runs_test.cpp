// Runs of a study: folds by group, every fold's weights, the figures a
// report adds to a cross-validation, and the refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

namespace fs = std::filesystem;

// Three subjects (groups 1..3) of four scans; attribute 2 carries the class.
const std::string study_set =
    "@examples\nformat gyx\n"
    "1 1 0.2 1.1\n1 -1 0.1 -0.9\n1 1 0.4 0.8\n1 -1 0.3 -1.2\n"
    "2 1 1.2 1.3\n2 -1 1.1 -0.7\n2 1 1.0 0.9\n2 -1 1.3 -1.0\n"
    "3 1 -0.8 1.0\n3 -1 -0.9 -1.1\n3 1 -1.1 0.7\n3 -1 -1.0 -0.8\n";

// The string ends inside the @parameters section, so a case can append further settings before its
// own "@examples" line, and study_set, which opens with that line, can follow directly.
const std::string study_parameters = "@parameters\npattern\nC 1\nno_scale\nverbosity 1\n";

// The groups cap the number of folds: cv 10 over three groups gives 3 folds, cv 5 over a single
// group leaves 1 and is refused, and cv 3 over four groups stays at 3. The fourth group in the
// last case is the appended row "5 1 0 1" (group 5, class 1), which makes the smallest group 1
// example while the largest stays at 4.
const std::vector<marlin_case> study_cases = {
    {.name = "cv_groups_without_groups_is_refused",
     .args = {"train"},
     .files = {{"train", study_parameters + "cv 2\ncv_groups\n@examples\n1 1\n-1 -1\n1 2\n"}},
     .expected_output = "*** ERROR: cv_groups needs a group label for every training example "
                        "(example 1 has none), exiting.\n",
     .expected_status = 1},
    {.name = "one_group_leaves_no_second_fold",
     .args = {"train"},
     .files = {{"train", study_parameters +
                             "cv 5\ncv_groups\n@examples\nformat gyx\n4 1 1\n4 -1 -1\n4 1 2\n"}},
     .expected_output = "*** ERROR: cross-validation needs at least 2 folds, exiting.\n",
     .expected_status = 1},
    {.name = "search_by_auc_needs_two_classes",
     .args = {"train"},
     .files = {{"train",
                "@parameters\nmulticlass\ncv 2\nsearch_C a\nsearch_by auc\n@examples\n"
                "0 1\n1 2\n2 3\n0 1.1\n1 2.1\n2 3.1\n"}},
     .expected_output = "*** ERROR: search_by auc needs two classes, exiting.\n",
     .expected_status = 1},
    // Leave one subject out: three folds of four, the summary with the
    // pooled figures (every scan on its side of 0: all right).
    {.name = "leave_one_group_out_reports_pooled_figures",
     .args = {"--report", "train"},
     .files = {{"train", "@parameters\npattern\nC 1\nno_scale\nverbosity 2\ncv 10\ncv_groups\n" +
                             study_set}},
     .expected_output = "Results of 3-fold cross-validation:\n-- Test set: --\n"
                        "Accuracy  : 1\nBalanced accuracy : 1\nAUC : 1\n",
     .match = output_match::lines_in_order,
     .created_files = {"wtest.dat"},
     .absent_files = {"wtest.fold1.dat", "wtest.mean.dat"}},
    {.name = "check_counts_the_groups",
     .args = {"--check", "train"},
     .files = {{"train", study_parameters +
                             "cv 3\ncv_groups\nsearch_C a\nsearch_by balanced_accuracy\n" +
                             study_set + "5 1 0 1\n"}},
     .expected_output =
         "Groups      : 4, smallest 1 example, largest 4 examples\n"
         "Experiment  : 3-fold cross-validation, folds of whole groups\n"
         "Search for C: additive steps from 1 to 1, Cdelta 1, by balanced accuracy\n",
     .match = output_match::lines_in_order},
};

INSTANTIATE_TEST_SUITE_P(Study, marlin_run, ::testing::ValuesIn(study_cases), case_name);

// Reads a weight file as raw floats in the byte order of the machine running the test. The count
// is the file size divided by sizeof(float), so 8 bytes give 2 values; a file that cannot be
// opened gives an empty vector, which the callers' size assertions catch.
std::vector<float> floats_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // The parentheses around the first iterator are needed: without them the line would declare a
  // function named bytes instead of a string.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> v(bytes.size() / sizeof(float));
  // Copied with memcpy because a char buffer may not be read through a float pointer.
  for (std::size_t k = 0; k < v.size(); ++k)
    std::memcpy(&v[k], bytes.data() + k * sizeof(float), sizeof(float));
  return v;
}

// Raw contents for exact comparison. A file that cannot be opened yields an empty string, not an
// error.
std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every fold's weights, 2 voxels each, and their mean; the same bytes on
// one thread and on four, where the folds train side by side.
TEST(fold_weights, EveryFoldAndTheirMean) {
  // One entry per thread count: the bytes of the three fold files in fold order, then those of the
  // mean.
  std::vector<std::string> seen;
  for (const char* threads : {"1", "4"}) {
    run_folder dir;
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before run_marlin starts the program on it.
    std::ofstream(fs::path(dir.path()) / "train")
        << study_parameters << "cv 3\ncv_groups\nfold_weights\nkernel_cache 64\n"
        << study_set;
    const marlin_outcome got = run_marlin(dir.path(), {"--threads", threads, "train"}, "");
    ASSERT_EQ(got.status, 0) << got.output;
    std::vector<std::vector<float>> folds;
    std::string all;
    // Fold files are numbered from 1; with cv 3 and three groups, each fold leaves out one
    // subject.
    for (int f = 1; f <= 3; ++f) {
      const fs::path name = fs::path(dir.path()) / ("wtest.fold" + std::to_string(f) + ".dat");
      folds.push_back(floats_of(name));
      // An assertion that ends the test, since the code below indexes both weights of every fold
      // without checking.
      ASSERT_EQ(folds.back().size(), 2u) << name;
      all += bytes_of(name);
    }
    // Exactly three folds: a fourth file would mean a fold beyond the three groups.
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "wtest.fold4.dat"));
    const std::vector<float> mean = floats_of(fs::path(dir.path()) / "wtest.mean.dat");
    ASSERT_EQ(mean.size(), 2u);
    for (int d = 0; d < 2; ++d) {
      // Summed in double, so the reference value adds no float rounding of its own. The tolerance
      // is relative, about eight float epsilons: a mean of 0.5 may be off by 5e-7.
      const double m = (double{folds[0][d]} + folds[1][d] + folds[2][d]) / 3;
      EXPECT_NEAR(mean[d], m, 1e-6 * std::fabs(m)) << d;
    }
    // The class lies in the second voxel: every fold weighs it positive.
    for (const std::vector<float>& w : folds) EXPECT_GT(w[1], 0);
    seen.push_back(all + bytes_of(fs::path(dir.path()) / "wtest.mean.dat"));
  }
  // Compared byte for byte, without a tolerance: the number of threads may not change even the
  // last bit of a weight.
  EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace

namespace {

// Ends after the format line, so each case appends only its rows. A row is the class, 0:serial
// number, then j:K(serial, j); "1 0:1 1:2 2:1" is class 1, example 1, K11 = 2, K12 = 1.
const std::string matrix_head =
    "@parameters\npattern\nC 1\nverbosity 1\n@kernel\ntype precomputed\n"
    "@examples\nformat sparse\n";

// Fits cases whose first row is valid and whose second breaks one rule. The test set case spells
// out its own message, as that one names another file and example 1.
std::string matrix_error(const std::string& what) {
  return "*** Error while reading input: Kernel matrix of train, example 2: " + what + "\n";
}

// The refused training rows each break one rule: 0:3 lies outside two examples, a second 0:1
// repeats a number, and 1e999 overflows to infinity. Rows to predict need no serial number, so "1
// 1:3" fails only for its missing second value. In the dense case the first value after the class
// is the serial number, hence dimension 3 for two examples, and alpha = 2 / (2 + 4 - 2 * 1) = 1/2
// stays below C.
const std::vector<marlin_case> matrix_cases = {
    {.name = "matrix_row_without_serial_number",
     .args = {"train"},
     .files = {{"train", matrix_head + "1 0:1 1:2 2:1\n-1 2:2 1:1\n"}},
     .expected_output = matrix_error("no serial number (0:ID)"),
     .expected_status = 1},
    {.name = "matrix_serial_number_outside",
     .args = {"train"},
     .files = {{"train", matrix_head + "1 0:1 1:2 2:1\n-1 0:3 1:1 2:2\n"}},
     .expected_output = matrix_error("serial number outside 1 ... 2"),
     .expected_status = 1},
    {.name = "matrix_serial_number_twice",
     .args = {"train"},
     .files = {{"train", matrix_head + "1 0:1 1:2 2:1\n-1 0:1 1:1 2:2\n"}},
     .expected_output = matrix_error("serial number 1 given twice"),
     .expected_status = 1},
    {.name = "matrix_row_too_short",
     .args = {"train"},
     .files = {{"train", matrix_head + "1 0:1 1:2 2:1\n-1 0:2 1:1\n"}},
     .expected_output = matrix_error("fewer values than the 2 training examples"),
     .expected_status = 1},
    {.name = "matrix_value_not_finite",
     .args = {"train"},
     .files = {{"train", matrix_head + "1 0:1 1:2 2:1\n-1 0:2 1:1 2:1e999\n"}},
     .expected_output = matrix_error("a value that is not finite"),
     .expected_status = 1},
    {.name = "matrix_test_row_too_short",
     .args = {"train", "test"},
     .files = {{"train", matrix_head + "1 0:1 1:2 2:1\n-1 0:2 1:1 2:2\n"},
               {"test", "@examples\nformat sparse\n1 1:3\n"}},
     .expected_output = "*** Error while reading input: Kernel matrix of test, example 1: fewer "
                        "values than the 2 training examples\n",
     .expected_status = 1},
    // K(1, 2) = 1 in row 2, 1.5 in row 1: 0.5 / 1.5 apart.
    {.name = "matrix_not_symmetric_is_warned",
     .args = {"train"},
     .files = {{"train", matrix_head + "1 0:1 1:2 2:1.5\n-1 0:2 1:1 2:2\n"}},
     .expected_output = "WARNING: the kernel matrix of train is not symmetric: largest asymmetry "
                        "0.33333333 (relative), between examples 1 and 2\n",
     .match = output_match::lines_in_order},
    // Rows in any order of serial numbers; dense rows too. Standardisation
    // is off whatever "scale" says: the machine file holds the values as read.
    {.name = "matrix_dense_rows_keep_their_values",
     .args = {"train"},
     .files = {{"train",
                "@parameters\npattern\nC 1\nscale\nverbosity 1\n@kernel\n"
                "type precomputed\n@examples\n-1 2 1 4\n1 1 2 1\n"}},
     .match = output_match::lines_in_order,
     // K11 = 2, K22 = 4, K12 = 1: alpha = 1/2 each, b = 1 - (2 - 1)/2.
     .expected_files = {{"train.svm",
                         "# svm example set\ndimension 3\nnumber 2\nb 0.5\nformat yxa\n"
                         "-1 2 1 4 -0.5\n1 1 2 1 0.5\n"}}},
};

INSTANTIATE_TEST_SUITE_P(KernelMatrix, marlin_run, ::testing::ValuesIn(matrix_cases), case_name);

// Scans of whole numbers, read exactly by both runs, and their linear
// kernel as a matrix: the same cross-validation as the dot kernel on the
// scans, and a saved machine that predicts from rows as the run that
// trained it.
const int scans[12][3] = {{1, 2, 11},  {1, 1, -9},   {1, 4, 8},   {1, 3, -12},
                          {2, 12, 13}, {2, 11, -7},  {2, 10, 9},  {2, 13, -10},
                          {3, -8, 10}, {3, -9, -11}, {3, -11, 7}, {3, -10, -8}};

// Even rows are class 1 and odd rows class -1; dot_matrix repeats this rule and the group column,
// so both sets describe the same examples in the same order.
std::string scan_set() {
  std::ostringstream out;
  out << "@examples\nformat gyx\n";
  for (int i = 0; i < 12; ++i)
    out << scans[i][0] << " " << (i % 2 ? -1 : 1) << " " << scans[i][1] << " " << scans[i][2]
        << "\n";
  return out.str();
}

// Row i holds the dot products of scan i with all twelve scans. The first begins "1 g:1 0:1 1:125
// 2:-97", from 2 * 2 + 11 * 11 and 2 * 1 + 11 * -9. Training rows carry serial numbers, rows to
// predict go without.
std::string dot_matrix(bool serial_numbers) {
  std::ostringstream out;
  for (int i = 0; i < 12; ++i) {
    out << (i % 2 ? -1 : 1) << " g:" << scans[i][0];
    // Position 0 is reserved for the serial number, which is why the kernel values start at
    // position 1.
    if (serial_numbers) out << " 0:" << i + 1;
    for (int j = 0; j < 12; ++j)
      out << " " << j + 1 << ":" << scans[i][1] * scans[j][1] + scans[i][2] * scans[j][2];
    out << "\n";
  }
  return out.str();
}

// Drops whatever is printed before the results, where the two runs may differ. If the heading is
// missing, find returns npos and substr throws, which fails the test.
std::string summary_of(const std::string& output) {
  return output.substr(output.find("Results of "));
}

TEST(kernel_matrix, CrossValidatesAsTheKernelItWasMadeFrom) {
  run_folder dir;
  const std::string cv = "@parameters\npattern\nC 1\nno_scale\nverbosity 2\ncv 3\ncv_groups\n";
  std::ofstream(fs::path(dir.path()) / "scans") << cv << scan_set();
  std::ofstream(fs::path(dir.path()) / "matrix")
      << cv << "@kernel\ntype precomputed\n@examples\nformat sparse\n"
      << dot_matrix(true);
  const marlin_outcome scans = run_marlin(dir.path(), {"--report", "scans"}, "");
  const marlin_outcome matrix = run_marlin(dir.path(), {"--report", "matrix"}, "");
  ASSERT_EQ(scans.status, 0) << scans.output;
  ASSERT_EQ(matrix.status, 0) << matrix.output;
  // The printed figures must agree as text. The integer kernel values are small enough to be exact
  // in floating point, so writing them to a file loses nothing.
  EXPECT_EQ(summary_of(matrix.output), summary_of(scans.output));
}

// Trains and predicts in one run, then predicts the same rows in a second run from the saved
// machine alone, and expects identical prediction files.
TEST(kernel_matrix, SavedMachinePredictsFromRows) {
  run_folder dir;
  const fs::path d(dir.path());
  const std::string head = "@parameters\npattern\nC 1\nverbosity 1\n@kernel\ntype precomputed\n";
  std::ofstream(d / "train") << head << "@examples\nformat sparse\n" << dot_matrix(true);
  std::ofstream(d / "rows") << "@examples\nformat sparse\n" << dot_matrix(false);
  ASSERT_EQ(run_marlin(dir.path(), {"train", "rows"}, "").status, 0);
  // Kept in memory because the second run writes its predictions under the same name.
  const std::string first = bytes_of(d / "rows.pred");
  // Removed so that the comparison below cannot be met by the first run's file.
  fs::remove(d / "rows.pred");
  // This file has no examples of its own: they come from train.svm, the next argument. The kernel
  // type is stated again here, and max_iterations 0 keeps the run from optimising further.
  std::ofstream(d / "again") << "@parameters\npattern\nC 1\nverbosity 1\nmax_iterations 0\n"
                                "@kernel\ntype precomputed\n";
  const marlin_outcome again = run_marlin(dir.path(), {"again", "train.svm", "rows"}, "");
  ASSERT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(bytes_of(d / "rows.pred"), first);
}

}  // namespace
