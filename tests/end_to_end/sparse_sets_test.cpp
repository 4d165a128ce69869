// Wide sparse sets as a whole program: positions nobody uses cost nothing,
// and standardising that would make a set dense past its bound ends the run
// before it allocates, naming the ways out.

#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

// 9,000 examples, each with a value of its own: standardised they would
// hold 9,000 x 9,000 = 81,000,000 values, past the bound of 2^26.
std::string one_position_each(const std::string& scaling) {
  std::string text = "@parameters\npattern\n" + scaling + "\n@examples\nformat sparse\n";
  for (int i = 0; i < 9000; ++i)
    text += (i % 2 ? "1 " : "-1 ") + std::to_string(3 * i + 1) + ":1\n";
  return text;
}

const std::string too_dense =
    "*** ERROR: standardising would make the sets dense: 81000000 values (1235 MB) over 9000 "
    "positions in place of 9000 stored values; \"no_scale\" trains on the values as given, "
    "\"scale_magnitude\" scales them and keeps the zeros, exiting.\n";

const std::vector<marlin_case> sparse_cases = {
    {.name = "standardising_past_the_bound_ends_before_training",
     .args = {"in"},
     .files = {{"in", one_position_each("scale")}},
     .expected_output = too_dense,
     .expected_status = 1,
     .absent_files = {"in.svm", "wtest.dat"}},
    {.name = "check_ends_where_the_run_would",
     .args = {"--check", "in"},
     .files = {{"in", one_position_each("scale")}},
     .expected_output = too_dense,
     .expected_status = 1},
    {.name = "scaling_by_magnitude_trains_the_same_set",
     .args = {"in"},
     .files = {{"in", one_position_each("scale_magnitude")}},
     .expected_output = "Saving trained SVM to in.svm\nmarlin ended successfully.\n",
     .match = output_match::lines_in_order,
     .created_files = {"in.svm", "wtest.dat"}},
    // The saved machine maps the scaled values back to those read. Scaled,
    // x1 = (1, -1) and x2 = (-0.5, 1) on their own positions: alpha =
    // 2 / |x1 - x2|^2 = 2 / 4.25, b = 1 - alpha (K11 - K12) = 1 - 2.5 alpha.
    {.name = "scaling_by_magnitude_writes_the_values_read",
     .args = {"in"},
     .files = {{"in",
                "@parameters\npattern\nscale_magnitude\nverbosity 0\n@examples\n"
                "format sparse\n1 1:2.5 2000000:-4\n-1 1:-1.25 3:8\n"}},
     .expected_output = "",
     .expected_files = {{"in.svm",
                         "# svm example set\ndimension 2000000\nnumber 2\nb -0.176470588235294\n"
                         "format sparse\n1:2.5 2000000:-4 y:1 a:0.470588235294118\n"
                         "1:-1.25 3:8 y:-1 a:-0.470588235294118\n"}}},
};

INSTANTIATE_TEST_SUITE_P(SparseSets, marlin_run, ::testing::ValuesIn(sparse_cases), case_name);

}  // namespace
