// Whole runs with composite kernels: the nested "@kernel" sections belong to
// the kernel definition (no second kernel for the entry), the "@examples"
// section after them is still the training set, and the machine trains,
// saves and tests. "max |x|" is the root of the largest K(x, x) over the
// support vectors, which each composite fixes whatever the data: 1 for a
// normalised kernel or a product of radial parts, the number of radial parts
// for a sum of them, 2 * 1 + 1 for the lintransform below.

#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

// Two well separated groups in the plane.
const std::string examples =
    "@examples\n"
    "1 2 1\n1 1.5 2\n1 2.5 1.5\n1 1 2.5\n"
    "-1 -1 -1\n-1 -2 -1.5\n-1 -1.5 -2.5\n-1 -2.5 -1\n";

std::string training_file(const std::string& kernel_body) {
  return "@parameters\npattern\nC 10\n@kernel\n" + kernel_body + examples;
}

// Headless, with targets: one point beyond each group.
const std::string test_file = "1 3 2\n-1 -2 -3\n";

std::string expected_lines(const std::string& max_norm) {
  return "   read 2 examples, format yx, dimension = 2.\n"
         "*** Convergence\n"
         "max |x| = " +
         max_norm +
         "\n"
         "performance :\n"
         "Accuracy  : 1\n"
         "Saving trained SVM to train.svm\n"
         "Testing examples from file test\n"
         "marlin ended successfully.\n";
}

marlin_case composite_run(const std::string& name, const std::string& kernel_body,
                          const std::string& max_norm) {
  return {.name = name,
          .args = {"train", "test"},
          .files = {{"train", training_file(kernel_body)}, {"test", test_file}},
          .expected_output = expected_lines(max_norm),
          .expected_status = 0,
          .match = output_match::lines_in_order,
          .absent_lines = {"*** ERROR: Kernel multiply defined", "*** No convergence: Time up."},
          .expected_files = {{"accuracy.dat", "1.000000\n"}},
          .created_files = {"train.svm"}};
}

const std::vector<marlin_case> composite_kernel_cases = {
    composite_run("regularized_radial",
                  "type regularized\n# normalised radial\n@kernel\ntype radial\ngamma 1\n", "1"),
    composite_run("comp_of_a_polynomial",
                  "type comp\n@kernel\n# inner\ntype polynomial\ndegree 2\n", "1"),
    composite_run("aggregation_of_two_radial_parts",
                  "type aggregation\nnumber_parts 2\nrange 1 1\nrange 2 2\n"
                  "@kernel\n# 1. part\ntype radial\ngamma 1\n"
                  "@kernel\n# 2. part\ntype radial\ngamma 1\n",
                  "1.4142136"),
    composite_run("prod_aggregation_of_two_radial_parts",
                  "type prod_aggregation\nnumber_parts 2\nrange 1 1\nrange 2 2\n"
                  "@kernel\ntype radial\ngamma 1\n@kernel\ntype radial\ngamma 1\n",
                  "1"),
    composite_run("lintransform_of_a_radial",
                  "type lintransform\na 2\nb 1\n@kernel\ntype radial\ngamma 1\n", "1.7320508"),
    // Composites nest: 2 * (a normalised sum of a plain dot part, given as
    // an empty section, and a radial part) + 1.
    composite_run("nested_composites",
                  "type lintransform\na 2\nb 1\n@kernel\n# sub\ntype regularized\n"
                  "@kernel\ntype aggregation\nnumber_parts 2\nrange 1 1\nrange 2 2\n"
                  "@kernel\n@kernel\ntype radial\ngamma 1\n",
                  "1.7320508"),
    // Every fold and the final training bind the kernel to another set, so
    // the norms are made anew each time. Points of one group point the same
    // way and the two groups opposite ways, so the normalised polynomial
    // keeps the held-out points on their side.
    {.name = "regularized_kernel_through_cross_validation",
     .args = {"train", "test"},
     .files = {{"train",
                "@parameters\npattern\nC 10\ncross_validation 2\n@kernel\n"
                "type regularized\n@kernel\ntype polynomial\ndegree 2\n" +
                    examples},
               {"test", test_file}},
     .expected_output = "beginning 2-fold crossvalidation\n"
                        "*** Convergence\nmax |x| = 1\n"
                        "*** Convergence\nmax |x| = 1\n"
                        "Results of 2-fold cross-validation:\n"
                        "-- Test set: --\nAccuracy  : 1\n"
                        "Re-training SVM on whole example set for testing\n"
                        "*** Convergence\nmax |x| = 1\n"
                        "Testing examples from file test\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .expected_files = {{"accuracy.dat", "1.000000\n"}}},
};

INSTANTIATE_TEST_SUITE_P(CompositeKernels, marlin_run, ::testing::ValuesIn(composite_kernel_cases),
                         case_name);

}  // namespace
