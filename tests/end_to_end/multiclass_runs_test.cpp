// Whole runs with "multiclass": three classes on a line, far apart, so that
// every pair machine puts its boundary between its two classes and each
// prediction can be read off the line.

#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

// Labels -2 at 0 and 1, 0.5 at 10 and 11, 7 at 20 and 21. The pair
// boundaries lie near 5.5 (-2 | 0.5), 10.5 (-2 | 7) and 15.5 (0.5 | 7).
std::string line_set(const std::string& extra) {
  // The examples carry no format line and put the label first: "-2 0" is class -2 at position 0.
  // The boundaries are midpoints between the nearest examples of two classes: (1 + 10) / 2 = 5.5,
  // (1 + 20) / 2 = 10.5 and (11 + 20) / 2 = 15.5. A point at 10.2 lies above 5.5 and below 15.5,
  // so 0.5 wins both of its pairs, although the point is also just on the -2 side of 10.5. The
  // text in extra lands inside the parameters section, so it must be empty or consist of whole
  // lines, each ending in a newline.
  return "@parameters\nmulticlass\nC 100\n" + extra +
         "@kernel\ntype dot\n@examples\n-2 0\n0.5 10\n7 20\n-2 1\n0.5 11\n7 21\n";
}

// Expected for line_set when the machine classifies its own training examples: two per class, all
// six on the diagonal, hence the accuracy of 1 in the row that uses it. Lines are compared whole,
// so the column padding is part of the expectation and has to change together with the labels or
// their widths. An error would move a count sideways within the row of its true class, as in the
// report case, where a -2 example at 30 is counted under 7.
const std::string identity_table =
    "Predicted classes (rows: true class, columns: predicted class):\n"
    "     |   -2  0.5    7\n"
    "-----+---------------\n"
    "  -2 |    2    0    0\n"
    " 0.5 |    0    2    0\n"
    "   7 |    0    0    2\n";

// Two examples of classes 5 (at 1) and -3 (at -1), dot kernel unscaled:
// the widest margin has w = 1, b = 0 and multipliers +-1/2, so the dual
// objective is 1/2 * 1 - 1 = -0.5.
const std::string saved_two_classes =
    "# svm example set\ndimension 1\nnumber 2\nb 0\nclasses 5 -3\nformat yx\n"
    "5 1\n-3 -1\npair 5 -3 0 0.5 -0.5\n";

// Rows without a match field compare the entire output; here those are the three reading errors,
// so nothing else may be printed. The report row gets 2 of 3 right, hence 0.66666667 on screen and
// 0.666667 in accuracy.dat. Cross-validation misses 2 of 10 examples, giving 0.2. The saved
// machine has w = 1 and b = 0, so 3 goes to class 5 and -0.5 to class -3; with max_iterations 0
// its multipliers must come back unchanged. Rows that start with "--check" or "--report", and
// those expecting status 1, get no second comparison through check_disagrees_with_run.
const std::vector<marlin_case> multiclass_cases = {
    // A label with more digits than a prediction file gives its numbers
    // is still written in full: it must read back as its class.
    {.name = "multiclass_long_labels_are_written_in_full",
     .args = {"train", "new"},
     .files = {{"train",
                "@parameters\nmulticlass\nC 100\n@kernel\ntype dot\n@examples\n"
                "0.1234567891 0\n-7.5e-9 10\n123456789.25 20\n0.1234567891 1\n-7.5e-9 11\n"
                "123456789.25 21\n"},
               {"new", "format x\n-5\n10.2\n30\n"}},
     .expected_output = "Classes : 3, pairs : 3\nAccuracy  : 1\n",
     .match = output_match::lines_in_order,
     .expected_files = {{"new.pred",
                         "@examples\n# svm example set\ndimension 1\nnumber 3\nb 0\nformat xy\n"
                         "-5 0.1234567891\n10.2 -7.5e-09\n30 123456789.25\n"}},
     .created_files = {"train.svm"}},
    {.name = "multiclass_labels_come_back_as_read",
     .args = {"train", "new"},
     .files = {{"train", line_set("")}, {"new", "format x\n-5\n10.2\n30\n"}},
     .expected_output = "Classes : 3, pairs : 3\n"
                        "Support Vectors (distinct) : 4\n"
                        "Accuracy  : 1\n"
                        "\n" +
                        identity_table +
                        "\n"
                        "Saving trained SVM to train.svm\n"
                        "Predicting examples from file new\n"
                        "marlin ended successfully.\n",
     .match = output_match::lines_in_order,
     .expected_files = {{"new.pred",
                         "@examples\n# svm example set\ndimension 1\nnumber 3\nb 0\nformat xy\n"
                         "-5 -2\n10.2 0.5\n30 7\n"}},
     .created_files = {"train.svm"},
     // The pairs' weight vectors are not the machine's.
     .absent_files = {"wtest.dat"}},
    {.name = "multiclass_report_counts_errors_by_class",
     .args = {"--report", "train", "test"},
     .files = {{"train", line_set("")}, {"test", "-2 -5\n0.5 10.2\n-2 30\n"}},
     .expected_output = "Testing examples from file test\n"
                        "Test examples : 3\n"
                        "Accuracy  : 0.66666667\n"
                        "Predicted classes (rows: true class, columns: predicted class):\n"
                        "     |   -2  0.5    7\n"
                        "-----+---------------\n"
                        "  -2 |    1    0    1\n"
                        " 0.5 |    0    1    0\n"
                        "   7 |    0    0    0\n"
                        "marlin ended successfully.\n",
     .match = output_match::lines_in_order,
     .expected_files = {{"accuracy.dat", "0.666667\n"}}},
    // Folds in input order of two examples each; the last fold holds both
    // examples of class 3, which its training therefore lacks: those two
    // are misclassified, every other fold is right. Test loss 1/5.
    {.name = "multiclass_cross_validation_loss_is_the_error_share",
     .args = {"train"},
     .files = {{"train",
                "@parameters\nmulticlass\nC 100\ncross_validation 5\ncv_inorder\n"
                "@kernel\ntype dot\n@examples\n"
                "1 0\n1 1\n2 10\n2 11\n1 0.5\n1 1.5\n2 10.5\n2 11.5\n3 20\n3 21\n"}},
     .expected_output = "Results of 5-fold cross-validation:\n"
                        "-- Test set: --\n"
                        "Loss: 0.2\n"
                        "MAE: 0.2\n"
                        "MSE: 0.2\n"
                        "Accuracy  : 0.8\n"
                        "marlin ended successfully.\n",
     .match = output_match::lines_in_order,
     .absent_lines = {"Precision : -1", "Recall    : -1"},
     .absent_files = {"train.svm"}},
    {.name = "multiclass_saved_machine_predicts_as_saved",
     .args = {"par", "machine", "new"},
     .files = {{"par",
                "@parameters\nmulticlass\nC 10\nno_scale\nmax_iterations 0\n@kernel\ntype dot\n"},
               {"machine", saved_two_classes},
               {"new", "format x\n3\n-0.5\n"}},
     .expected_output = "Pair 5 vs -3: 2 SVs, 0 bounded SVs, 0 iterations, target function -0.5\n"
                        "Accuracy  : 1\n"
                        "Predicting examples from file new\n",
     .match = output_match::lines_in_order,
     .expected_files = {{"new.pred",
                         "@examples\n# svm example set\ndimension 1\nnumber 2\nb 0\nformat xy\n"
                         "3 5\n-0.5 -3\n"},
                        {"machine.svm",
                         "# svm example set\ndimension 1\nnumber 2\nb 0\nclasses 5 -3\n"
                         "format yx\n5 1\n-3 -1\npair 5 -3 0 0.5 -0.5\n"}}},
    {.name = "multiclass_one_class_is_a_reading_error",
     .args = {"train"},
     .files = {{"train", "@parameters\nmulticlass\n@examples\n3 1\n3 2\n3 4\n"}},
     .expected_output = "*** Error while reading input: multiclass needs at least two classes in "
                        "the training set, but it has only the class 3\n",
     .expected_status = 1},
    {.name = "multiclass_without_targets_is_a_reading_error",
     .args = {"train"},
     .files = {{"train", "@parameters\nmulticlass\n@examples\nformat x\n1\n2\n"}},
     .expected_output = "*** Error while reading input: multiclass needs at least two classes in "
                        "the training set, but it has no targets\n",
     .expected_status = 1},
    {.name = "multiclass_bad_pair_line",
     .args = {"train"},
     .files = {{"train", "@parameters\nmulticlass\n@examples\n1 1\n2 2\npair 1 2\n"}},
     .expected_output = "*** Error while reading input: A pair needs two class labels and a bias "
                        "- could not read examples\n",
     .expected_status = 1},
    {.name = "multiclass_check_lists_the_classes",
     .args = {"--check", "train"},
     .files = {{"train", line_set("")}},
     .expected_output =
         "Machine     : multi-class classification (one machine per pair of classes)\n"
         "Classes     : 3, in this order: -2 (2 examples), 0.5 (2 examples), 7 (2 examples)\n",
     .match = output_match::lines_in_order},
    {.name = "pattern_check_suggests_multiclass",
     .args = {"--check", "train"},
     .files = {{"train", "@parameters\npattern\n@examples\n0 1\n1 2\n2 3\n"}},
     .expected_output =
         "WARNING: train, line 3: classification, but the training set has targets other than "
         "+1 and -1 (0): every target above 0 counts as class +1, all others as class -1; "
         "\"multiclass\" in place of \"pattern\" trains one class per label\n",
     .match = output_match::lines_in_order},
    // A two-class training ignores the lines of a saved multi-class machine
    // and writes its own machine only.
    {.name = "pattern_drops_the_pairs_of_a_saved_multiclass_machine",
     .args = {"train"},
     .files = {{"train",
                "@parameters\npattern\nC 10\nno_scale\n@kernel\ntype dot\n@examples\n"
                "classes 1 -1\n1 1\n-1 -1\npair 1 -1 0 0.5 -0.5\n"}},
     .expected_output = "Support Vectors : 2\n",
     .match = output_match::lines_in_order,
     .expected_files = {{"train.svm",
                         "# svm example set\ndimension 1\nnumber 2\nb 0\nformat yxa\n"
                         "1 1 0.5\n-1 -1 -0.5\n"}}},
    // The last machine word wins.
    {.name = "multiclass_then_pattern_is_pattern",
     .args = {"train"},
     .files = {{"train", "@parameters\nmulticlass\npattern\n@examples\n1 1\n1 2\n-1 -1\n-1 -2\n"}},
     .expected_output = "performance :\n",
     .match = output_match::lines_in_order,
     .absent_lines = {"Classes : 2, pairs : 1"}},
};

// Turns each row into a test of its own, named after the row, for example
// Multiclass/marlin_run.GivesTheExpectedOutputAndStatus/multiclass_bad_pair_line, so a single case
// can be chosen with a gtest filter. Row names must therefore be unique within the table, and
// gtest accepts only letters, digits and underscores in them. The prefix Multiclass must also
// differ from that of other tables instantiating marlin_run in the same program, such as
// NuMachines. A new row needs no further registration, because ValuesIn takes whatever the vector
// holds.
INSTANTIATE_TEST_SUITE_P(Multiclass, marlin_run, ::testing::ValuesIn(multiclass_cases), case_name);

}  // namespace
