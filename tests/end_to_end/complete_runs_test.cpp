// Whole runs through to the experiment: what the entry decides (input names,
// headless test sets, the order of test sets) as it shows in the output.
// Training prints timing, so these cases ask for lines in order.

#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

// Feeds marlin small training sets, with or without test sets, and checks that it trains, predicts
// or tests, and ends with status 0. Each table entry holds one run: the arguments, input files and
// standard input go in, and the output lines, the status and in some cases the created files are
// compared. The strings are defined before the table because its initialisers copy them, and
// objects in one source file are constructed in order of definition. This set has four separable
// points in the plane, each line starting with its target. Its "@examples" heading keeps the
// reader from printing a "read 4 examples" summary.
const std::string training_file =
    "@parameters\npattern\nC 1\n"
    "@kernel\ntype dot\n"
    "@examples\n1 1 0\n1 2 1\n-1 -1 0\n-1 -2 -1\n";

// A test set without targets, given without a heading.
const std::string unlabelled_test_file = "format x\n1 1\n-2 -1\n";

// Output names follow the input names: "train" gives train.svm and "test" gives test.pred, while
// standard input counts as "marlin" and gives marlin.svm or marlin.pred. A test set with targets
// is reported as "Testing", one without as "Predicting". A, B and C have the same shape, so their
// summaries look alike and only the "Testing" lines show the order C, B, A. The classification and
// regression cases share the same four examples and differ in the parameters section, so the
// "performance :" line depends on that alone. A cache of 4096 MB is 2^32 bytes, more than a 32-bit
// byte count can hold.
const std::vector<marlin_case> complete_run_cases = {
    {.name = "typical_run_trains_and_predicts",
     .args = {"train", "test"},
     .files = {{"train", training_file}, {"test", unlabelled_test_file}},
     .expected_output = "   read 2 examples, format x, dimension = 2.\n"
                        "Saving trained SVM to train.svm\n"
                        "Predicting examples from file test\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .created_files = {"train.svm", "test.pred"}},
    {.name = "standard_input_is_named_marlin",
     .standard_input = training_file,
     .expected_output = "Reading from STDIN\n"
                        "Saving trained SVM to marlin.svm\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .created_files = {"marlin.svm"}},
    {.name = "dash_mixes_files_and_standard_input",
     .args = {"train", "-"},
     .files = {{"train", training_file}},
     .standard_input = unlabelled_test_file,
     .expected_output = "Reading from STDIN\n"
                        "   read 2 examples, format x, dimension = 2.\n"
                        "Saving trained SVM to train.svm\n"
                        "Predicting examples from file marlin\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .created_files = {"train.svm", "marlin.pred"}},
    {.name = "test_sets_run_from_the_last_read",
     .args = {"train", "A", "B", "C"},
     .files = {{"train", training_file},
               {"A", "1 1 0\n-1 -1 0\n"},
               {"B", "1 2 0\n-1 -2 0\n"},
               {"C", "1 3 0\n-1 -3 0\n"}},
     .expected_output = "   read 2 examples, format yx, dimension = 2.\n"
                        "   read 2 examples, format yx, dimension = 2.\n"
                        "   read 2 examples, format yx, dimension = 2.\n"
                        "Testing examples from file C\n"
                        "Testing examples from file B\n"
                        "Testing examples from file A\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
    // Defaults everywhere: no parameters, no kernel, targets +1/-1.
    {.name = "bare_examples_train_with_defaults",
     .args = {"train"},
     .files = {{"train", "1 1 0\n1 2 1\n-1 -1 0\n-1 -2 -1\n"}},
     .expected_output = "   read 4 examples, format yx, dimension = 2.\n"
                        "Saving trained SVM to train.svm\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .created_files = {"train.svm"}},
    // Default parameters guess classification from +1/-1 targets; a given
    // parameters section without "pattern" means regression.
    {.name = "default_parameters_detect_classification",
     .args = {"train"},
     .files = {{"train", "1 1 0\n1 2 1\n-1 -1 0\n-1 -2 -1\n"}},
     .expected_output = "performance :\nAccuracy  : 1\nmarlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
    {.name = "given_parameters_without_pattern_mean_regression",
     .args = {"train"},
     .files = {{"train", "@parameters\nC 1\n@examples\n1 1 0\n1 2 1\n-1 -1 0\n-1 -2 -1\n"}},
     .expected_output = "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .absent_lines = {"performance :"}},
    // The row cache budget: none at all, and one beyond 2048 MB.
    {.name = "kernel_cache_zero_still_trains",
     .args = {"train"},
     .files = {{"train",
                "@parameters\npattern\nC 1\nkernel_cache 0\n@kernel\ntype radial\ngamma 1\n"
                "@examples\n1 1\n-1 2\n1 0.5\n"}},
     .expected_output = "Saving trained SVM to train.svm\nmarlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
    {.name = "kernel_cache_of_4096_megabytes",
     .args = {"train"},
     .files = {{"train",
                "@parameters\npattern\nC 1\nkernel_cache 4096\n@kernel\ntype radial\ngamma 1\n"
                "@examples\n1 1\n-1 2\n1 0.5\n"}},
     .expected_output = "Saving trained SVM to train.svm\nmarlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
};

// Runs the parameterised tests of marlin_run once per table entry. The last argument builds the
// test name, which GoogleTest requires to be unique here and made of letters, digits and
// underscores, so new entries need a .name of that form.
INSTANTIATE_TEST_SUITE_P(CompleteRuns, marlin_run, ::testing::ValuesIn(complete_run_cases),
                         case_name);

}  // namespace
