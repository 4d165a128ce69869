// Trainings that end: multipliers near 1e39 (C of 1e40 and more, directly
// or reached by the search for C) once made the optimizer's descend loop
// retry for ever. Each run must now end, within max_iterations, with its
// usual closing lines.

#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

// Two identical examples of opposite classes among a few others.
const std::string examples =
    "@examples\n1 1 1\n-1 1 1\n1 2 0\n-1 0 2\n1 3 3\n-1 -1 0\n1 2 2\n-1 0 1\n";

marlin_case bounded(std::string name, const std::string& settings, const std::string& kernel,
                    std::vector<std::string> lines) {
  std::string expected;
  for (const std::string& l : lines) expected += l + "\n";
  return {.name = std::move(name),
          .args = {"in"},
          .files = {{"in", "@parameters\npattern\nmax_iterations 5\nverbosity 1\n" + settings +
                               "@kernel\n" + kernel + examples}},
          .expected_output = expected,
          .expected_status = 0,
          .match = output_match::lines_in_order};
}

const std::string dot = "type dot\n";
const std::string radial = "type radial\ngamma 1\n";

const std::vector<marlin_case> cases = {
    bounded("multiplicative_search_to_1e80_dot", "search_C m\nCmin 1\nCdelta 1e40\nCmax 1e80\n",
            dot, {"*** Optimal C is 1", "re-training without CV and C = 1"}),
    bounded("multiplicative_search_to_1e80_radial", "search_C m\nCmin 1\nCdelta 1e40\nCmax 1e80\n",
            radial, {"*** Optimal C is 1"}),
    bounded("additive_search_by_1e308_dot", "search_C a\nCmin 1\nCdelta 1e308\nCmax 1e308\n", dot,
            {"*** Optimal C is 1"}),
    bounded("additive_search_by_1e308_radial", "search_C a\nCmin 1\nCdelta 1e308\nCmax 1e308\n",
            radial, {"*** Optimal C is 1"}),
};

INSTANTIATE_TEST_SUITE_P(HugeMultipliers, marlin_run, ::testing::ValuesIn(cases), case_name);

}  // namespace
