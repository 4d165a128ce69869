// Whole runs of the nu machines and of distribution estimation, on problems
// small enough to solve by hand.

#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

// Four corners of the unit square, radial kernel with gamma 1. By symmetry
// every multiplier is nu / 4 and free, and rho = (nu / 4) (1 + 2 e^-1 + e^-2).
std::string square(const std::string& nu) {
  return "@parameters\ndistribution\nnu " + nu +
         "\nno_scale\n@kernel\ntype radial\ngamma 1\n"
         "@examples\n1 0 0\n1 1 0\n1 0 1\n1 1 1\n";
}

// Two examples of each class on a line, dot kernel. Every feasible point
// gives w = nu, so the start point +-nu / 4 is optimal: with nu 0.5 all four
// are free, sum = +-0.5, b = 0 and the margin is 0.5 on both sides; with
// nu 1 all four sit at their bound 1 / 4.
std::string pairs(const std::string& nu, const std::string& extra) {
  return "@parameters\npattern\nnu " + nu + "\n" + extra +
         "no_scale\n@kernel\ntype dot\n@examples\n1 1\n1 1\n-1 -1\n-1 -1\n";
}

const std::vector<marlin_case> nu_machine_cases = {
    {.name = "distribution_support_of_a_square",
     .args = {"train", "test"},
     .files = {{"train", square("0.5")}, {"test", "format x\n0.5 0.5\n3 3\n"}},
     .expected_output = "*** Convergence\n"
                        "margin = 0.23388677\n"
                        "examples in distribution support : 4 (100%).\n"
                        "Saving trained SVM to train.svm\n"
                        "Predicting examples from file test\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .absent_lines = {"performance :"},
     .created_files = {"train.svm", "test.pred"}},
    // The sum of the multipliers is the problem itself, also "unbiased".
    {.name = "distribution_keeps_its_constraint_when_unbiased",
     .args = {"train"},
     .files = {{"train", "@parameters\nunbiased\n" + square("0.5").substr(12)}},
     .expected_output = "*** Convergence\n"
                        "margin = 0.23388677\n"
                        "examples in distribution support : 4 (100%).\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
    {.name = "distribution_ignores_class_shares",
     .args = {"train"},
     .files = {{"train", "@parameters\nbalance_cost\n" + square("0.5").substr(12)}},
     .expected_output = "*** Convergence\n"
                        "margin = 0.23388677\n"
                        "examples in distribution support : 4 (100%).\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
    {.name = "distribution_nu_above_one",
     .args = {"train"},
     .files = {{"train", square("2")}},
     .expected_output = "ERROR: nu too large, setting nu to 1\n"
                        "*** Convergence\n"
                        "margin = 0.46777354\n"
                        "examples in distribution support : 4 (100%).\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
    {.name = "nu_classifier_side_costs_print_both_margins",
     .args = {"train"},
     .files = {{"train", pairs("0.5", "L+ 2\n")}},
     .expected_output = "*** Convergence\n"
                        "margin+ = 0.5\n"
                        "margin- = 0.5\n"
                        "performance :\n"
                        "Accuracy  : 1\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
    {.name = "nu_classifier_without_free_variable",
     .args = {"train"},
     .files = {{"train", pairs("1", "")}},
     .expected_output = "*** Convergence\n"
                        "ERROR: could not calculate margin.\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order,
     .absent_lines = {"ERROR: nu too large, setting nu = 1"}},
    // (5 - 1) C < 5 nu: only two pairs can carry multipliers.
    {.name = "nu_regression_nu_too_large_for_odd_set",
     .args = {"train"},
     .files = {{"train",
                "@parameters\nregression\nnu 0.9\nC 1\nno_scale\n@kernel\ntype dot\n"
                "@examples\n-2 -2\n-1 -1.5\n0 0.2\n1 1.1\n2 2\n"}},
     .expected_output = "ERROR: nu too large, setting nu = 0.8\n"
                        "*** Convergence\n"
                        "Saving trained SVM to train.svm\n"
                        "marlin ended successfully.\n",
     .expected_status = 0,
     .match = output_match::lines_in_order},
};

INSTANTIATE_TEST_SUITE_P(NuMachines, marlin_run, ::testing::ValuesIn(nu_machine_cases), case_name);

}  // namespace
