// Whole runs with "search_gamma": the reading errors, and each grid point
// against a run of its own with that C and gamma.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "marlin_run.h"

namespace fs = std::filesystem;

namespace {

// Two classes on a circle and around its centre, 40 examples.
std::string ring_set() {
  std::ostringstream out;
  out << "@examples\n";
  for (int i = 0; i < 40; ++i) {
    const double a = i * 0.61, r = i % 2 ? 2.0 + 0.1 * (i % 5) : 0.3 * (i % 7) / 7;
    out << (i % 2 ? 1 : -1) << ' ' << r * std::cos(a) << ' ' << r * std::sin(a) << "\n";
  }
  return out.str();
}

std::string grid_input(const std::string& parameters, const std::string& kernel) {
  return "@parameters\npattern\n" + parameters + "@kernel\n" + kernel + ring_set();
}

const std::string radial = "type radial\ngamma 1\n";
const std::string grid_keys =
    "search_C m\nCmin 0.5\nCmax 2\nCdelta 2\nsearch_gamma\ngmin 0.25\ngmax 1\ngdelta 2\n";

// A grid whose gmin lies above its gmax: it warns, writes no grid and
// trains once.
marlin_case without_a_gamma(const std::string& name, std::vector<std::string> args) {
  return {.name = name,
          .args = std::move(args),
          .files = {{"train", grid_input("cv 4\nverbosity 1\nsearch_gamma\ngmin 2\ngmax 1\n", radial)}},
          .expected_output = "*** WARNING: gmin is greater than gmax, no value of gamma was tried\n",
          .match = output_match::lines_in_order,
          .absent_lines = {"Grid of cross-validated accuracy (rows: C, columns: gamma):"},
          .created_files = {"train.svm"},
          .absent_files = {"grid.dat"}};
}

const std::vector<marlin_case> grid_cases = {
    {.name = "grid_without_cross_validation_is_an_error",
     .args = {"train"},
     .files = {{"train", grid_input(grid_keys, radial)}},
     .expected_output = "*** Error while reading input: search_gamma needs cross_validation\n",
     .expected_status = 1},
    {.name = "grid_with_a_golden_section_search_is_an_error",
     .args = {"train"},
     .files = {{"train", grid_input("cv 5\nsearch_gamma\nsearch_C g\n", radial)}},
     .expected_output = "*** Error while reading input: search_gamma goes with search_C m or "
                        "no search for C\n",
     .expected_status = 1},
    {.name = "grid_on_a_kernel_without_gamma_is_an_error",
     .args = {"train"},
     .files = {{"train", grid_input("cv 5\n" + grid_keys, "type dot\n")}},
     .expected_output = "*** Error while reading input: search_gamma needs a kernel with a "
                        "gamma line (radial or anova)\n",
     .expected_status = 1},
    {.name = "grid_factor_of_one_is_an_error",
     .args = {"train"},
     .files = {{"train", grid_input("cv 5\ngdelta 1\n", radial)}},
     .expected_output = "*** Error while reading input: Invalid value for parameter 'gdelta'\n",
     .expected_status = 1},
    // No gamma to try: the final machine keeps the kernel's own, also on
    // threads, where the grid's points would be cut into blocks.
    without_a_gamma("grid_without_a_gamma_warns_and_trains_once", {"train"}),
    without_a_gamma("grid_without_a_gamma_on_threads_trains_once", {"--threads", "4", "train"}),
    {.name = "check_names_the_weights_the_grid_and_the_probabilities",
     .args = {"--check", "train"},
     .files = {{"train",
                grid_input("cv 4\nweight 1 5\nweight -1 0.5\nprobability\n" + grid_keys, radial)}},
     .expected_output = "Search for C: multiplicative steps from 0.5 to 2, Cdelta 2\n"
                        "Weights     : class 1 x 5, class -1 x 0.5\n"
                        "Grid, gamma : from 0.25 to 1, gdelta 2\n"
                        "Probability : fitted to a 5-fold inner cross-validation\n",
     .match = output_match::lines_in_order,
     .absent_files = {"grid.dat", "train.svm"}},
    {.name = "grid_prints_its_table_and_the_chosen_pair",
     .args = {"train"},
     .files = {{"train", grid_input("cv 4\nverbosity 1\n" + grid_keys, radial)}},
     .expected_output = "Grid of cross-validated accuracy (rows: C, columns: gamma):\n",
     .match = output_match::lines_in_order,
     .created_files = {"grid.dat", "train.svm"}},
};

INSTANTIATE_TEST_SUITE_P(Grid, marlin_run, ::testing::ValuesIn(grid_cases), case_name);

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The accuracy of the "-- Test set: --" block of a cross-validation.
double cross_validated_accuracy(const std::string& output) {
  const std::size_t test = output.find("-- Test set: --");
  const std::size_t at = output.find("Accuracy  : ", test);
  return std::atof(output.c_str() + at + 12);
}

// In input order (cv_inorder) the folds do not depend on the random
// sequence: every point of the grid is what a run of its own with that C
// and gamma cross-validates.
TEST(GridRuns, EveryPointIsTheCrossValidationOfItsOwnRun) {
  std::string pattern = (fs::temp_directory_path() / "marlin_grid_XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path work(pattern);
  std::ofstream(work / "train") << grid_input("cv 4\ncv_inorder\nverbosity 1\n" + grid_keys,
                                              radial);
  ASSERT_EQ(run_marlin(work.string(), {"train"}, "").status, 0);
  std::istringstream grid(slurp(work / "grid.dat"));
  int points = 0;
  for (std::string line; std::getline(grid, line);) {
    if (line.empty() || line[0] == '#') continue;
    double log2C = 0, log2gamma = 0, accuracy = 0;
    std::istringstream(line) >> log2C >> log2gamma >> accuracy;
    const std::string C = std::to_string(std::exp2(log2C));
    const std::string gamma = std::to_string(std::exp2(log2gamma));
    std::ofstream(work / "one") << grid_input("cv 4\ncv_inorder\nverbosity 2\nC " + C + "\n",
                                              "type radial\ngamma " + gamma + "\n");
    const marlin_outcome one = run_marlin(work.string(), {"one"}, "");
    EXPECT_NEAR(cross_validated_accuracy(one.output), accuracy, 1e-7) << line;
    ++points;
  }
  EXPECT_EQ(points, 9);
  fs::remove_all(work);
}

// The ring set with a third of its outer class, nearer the centre: the
// classes are lopsided, so accuracy and balanced accuracy can part.
std::string lopsided_set() {
  std::ostringstream out;
  out << "@examples\n";
  for (int i = 0; i < 60; ++i) {
    if (i % 2 && i % 3 != 1) continue;
    const double a = i * 0.61, r = i % 2 ? 1.0 + 0.2 * (i % 5) : 0.25 + 0.9 * (i % 7) / 7;
    out << (i % 2 ? 1 : -1) << ' ' << r * std::cos(a) << ' ' << r * std::sin(a) << "\n";
  }
  return out.str();
}

// The figure after `label` in a run's output.
double figure_after(const std::string& output, const std::string& label) {
  const std::size_t at = output.find(label);
  return at == std::string::npos ? -1 : std::atof(output.c_str() + at + label.size());
}

// Under search_by the grid picks the point whose own run has the best
// pooled figure, the first in C-major order on a tie.
TEST(GridRuns, ThePointChosenIsTheBestOwnRunBySearchBy) {
  struct measure {
    std::string search_by, label;
  };
  for (const measure& m : {measure{"balanced_accuracy", "Balanced accuracy : "},
                           measure{"auc", "AUC : "}}) {
    SCOPED_TRACE(m.search_by);
    std::string pattern = (fs::temp_directory_path() / "marlin_grid_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path work(pattern);
    const std::string common = "pattern\ncv 4\ncv_inorder\nsearch_by " + m.search_by + "\n";
    std::ofstream(work / "train") << "@parameters\n" + common + "verbosity 1\n" + grid_keys +
                                         "@kernel\n" + radial + lopsided_set();
    const marlin_outcome grid_run = run_marlin(work.string(), {"train"}, "");
    ASSERT_EQ(grid_run.status, 0);
    const double chosen_C = figure_after(grid_run.output, "Optimal C and gamma: C = ");
    const double chosen_gamma = figure_after(grid_run.output, ", gamma = ");
    std::istringstream grid(slurp(work / "grid.dat"));
    std::vector<std::pair<std::pair<double, double>, double>> own;  // (C, gamma), figure
    for (std::string line; std::getline(grid, line);) {
      if (line.empty() || line[0] == '#') continue;
      double log2C = 0, log2gamma = 0;
      std::istringstream(line) >> log2C >> log2gamma;
      const double C = std::exp2(log2C), gamma = std::exp2(log2gamma);
      std::ofstream(work / "one") << "@parameters\n" + common + "verbosity 2\nC " +
                                         std::to_string(C) + "\n@kernel\ntype radial\ngamma " +
                                         std::to_string(gamma) + "\n" + lopsided_set();
      const marlin_outcome one = run_marlin(work.string(), {"--report", "one"}, "");
      own.push_back({{C, gamma}, figure_after(one.output, m.label)});
    }
    ASSERT_EQ(own.size(), 9u);
    double best = -1;
    for (const auto& point : own) best = std::max(best, point.second);
    std::size_t first_best = 0;
    while (own[first_best].second < best - 1e-7) ++first_best;
    EXPECT_DOUBLE_EQ(chosen_C, own[first_best].first.first);
    EXPECT_DOUBLE_EQ(chosen_gamma, own[first_best].first.second);
    fs::remove_all(work);
  }
}

}  // namespace
