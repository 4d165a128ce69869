// Studies as a user runs them: nested cross-validation, permutation tests,
// their shards and the merge, and the refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

namespace fs = std::filesystem;

// A made-up study: `subjects` of `scans` each, `voxels` per scan, a level
// of its own per subject, half the scans of each subject of either class
// (or, with one_class, every subject of one class; with coin_labels, each
// scan of either class by chance), the class added along
// one direction times `effect`. The same text for the same seed anywhere.
struct study_shape {
  int subjects = 4;
  int scans = 10;
  int voxels = 6;
  double effect = 1;
  unsigned seed = 1;
  bool one_class = false;
  bool coin_labels = false;  // each scan's class by a coin of its own
};

class draws {
 public:
  explicit draws(unsigned seed) : state_(seed * 2654435761u + 1) {}
  double uniform() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(state_ >> 11) + 0.5) / 9007199254740992.0;
  }
  double normal() {
    const double u = uniform(), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  std::uint64_t state_;
};

std::string study_rows(const study_shape& s) {
  draws d(s.seed);
  std::vector<double> direction(static_cast<std::size_t>(s.voxels));
  for (double& w : direction) w = d.normal();
  std::ostringstream out;
  out.precision(6);
  out << "@examples\nformat gyx\n";
  for (int g = 1; g <= s.subjects; ++g) {
    std::vector<double> level(direction.size());
    for (double& l : level) l = 1.5 * d.normal();
    for (int k = 0; k < s.scans; ++k) {
      int y = s.one_class ? (g % 2 ? 1 : -1) : (k % 2 ? -1 : 1);
      if (s.coin_labels) y = d.uniform() < 0.5 ? 1 : -1;
      out << g << ' ' << y;
      for (std::size_t v = 0; v < direction.size(); ++v)
        out << ' ' << level[v] + s.effect * y * direction[v] + d.normal();
      out << '\n';
    }
  }
  return out.str();
}

const std::string nested_parameters =
    "@parameters\npattern\nC 1\nverbosity 1\ncv 3\nouter_cv 4\ncv_groups\ncv_inorder\n"
    "search_C m\nCmin 0.001\nCmax 1000\nCdelta 10\n";

// "Outer fold F: C = X, accuracy = A" lines: the C and the accuracy of each.
struct fold_line {
  std::string C, accuracy;
};
std::vector<fold_line> outer_folds(const std::string& output) {
  std::vector<fold_line> folds;
  const std::regex line(R"(Outer fold \d+: C = (\S+), accuracy = (\S+))");
  for (std::sregex_iterator m(output.begin(), output.end(), line), end; m != end; ++m)
    folds.push_back({(*m)[1], (*m)[2]});
  return folds;
}

std::string nested_run(const std::string& rows) {
  run_folder dir;
  dir.write("study", nested_parameters + rows);
  const marlin_outcome got = run_marlin(dir.path(), {"study"}, "");
  EXPECT_EQ(got.status, 0) << got.output;
  return got.output;
}

// Flips the classes of subject g's scans.
std::string poisoned(const std::string& rows, int g) {
  std::istringstream in(rows);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int group = 0, y = 0;
    if (words >> group >> y && group == g) {
      std::string rest;
      std::getline(words, rest);
      line = std::to_string(group) + ' ' + std::to_string(-y) + rest;
    }
    out << line << '\n';
  }
  return out.str();
}

// Leave one subject out, the C chosen on the other three. Poisoning the
// targets of subject f must leave fold f's choice exactly as it was (its
// accuracy turns to its complement), while it does move the choice of a
// fold whose training part holds the poisoned scans.
TEST(nested_cv, NoOuterFoldEntersItsOwnChoiceOfC) {
  const std::string rows = study_rows({});
  const std::vector<fold_line> clean = outer_folds(nested_run(rows));
  ASSERT_EQ(clean.size(), 4u);
  int others_moved = 0;
  for (int f = 0; f < 4; ++f) {
    const std::vector<fold_line> folds = outer_folds(nested_run(poisoned(rows, f + 1)));
    ASSERT_EQ(folds.size(), 4u);
    EXPECT_EQ(folds[f].C, clean[f].C) << "fold " << f + 1;
    EXPECT_NEAR(std::stod(folds[f].accuracy), 1 - std::stod(clean[f].accuracy), 1e-9);
    for (int g = 0; g < 4; ++g) others_moved += g != f && folds[g].C != clean[g].C;
  }
  EXPECT_GT(others_moved, 0) << "the poisoned scans never moved a choice they entered";
}

// The rows of every subject but g, and the parameters without outer_cv.
std::string without_subject(const std::string& rows, int g) {
  std::istringstream in(rows);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int group = 0;
    if (words >> group && group == g) continue;
    out << line << '\n';
  }
  return out.str();
}

struct choice_case {
  const char* name;
  std::string parameters;
  std::string kernel;
  std::regex fold_line;    // the choice in the nested run's line of a fold
  std::regex chosen_line;  // the choice a run on the training part alone prints
};

// Each outer fold chooses exactly what a search (or grid) run on its
// outer training part alone chooses, and the grid writes no file of its own.
TEST(nested_cv, ChoosesAsARunOnTheOuterTrainingPartAlone) {
  const std::string search = "@parameters\npattern\nverbosity 1\ncv 3\ncv_groups\nsearch_C m\n"
                             "Cmin 0.001\nCmax 1000\nCdelta 10\n";
  const std::string grid = "@parameters\npattern\nverbosity 1\ncv 3\ncv_groups\nsearch_C m\n"
                           "Cmin 1\nCmax 1000\nCdelta 10\nsearch_gamma\ngmin 0.01\ngmax 10\n"
                           "gdelta 10\n";
  const choice_case cases[] = {
      {"search", search, "", std::regex(R"(Outer fold \d+: C = (\S+), accuracy)"),
       std::regex(R"(\*\*\* Optimal C is (\S+))")},
      {"grid", grid, "@kernel\ntype radial\ngamma 1\n", std::regex(R"(Outer fold \d+: C = (\S+, gamma = \S+), accuracy)"),
       std::regex(R"(\*\*\* Optimal C and gamma: C = (\S+, gamma = \S+) )")},
  };
  const std::string rows = study_rows({.effect = 0.7});
  for (const choice_case& c : cases) {
    run_folder nested;
    nested.write("study", c.parameters + "outer_cv 4\n" + c.kernel + rows);
    const marlin_outcome got = run_marlin(nested.path(), {"--threads", "3", "study"}, "");
    ASSERT_EQ(got.status, 0) << got.output;
    std::vector<std::string> chosen;
    for (std::sregex_iterator m(got.output.begin(), got.output.end(), c.fold_line), end; m != end;
         ++m)
      chosen.push_back((*m)[1]);
    ASSERT_EQ(chosen.size(), 4u) << c.name << got.output;
    for (int f = 0; f < 4; ++f) {
      run_folder alone;
      alone.write("part", c.parameters + c.kernel + without_subject(rows, f + 1));
      const marlin_outcome part = run_marlin(alone.path(), {"part"}, "");
      std::smatch m;
      ASSERT_TRUE(std::regex_search(part.output, m, c.chosen_line)) << part.output;
      EXPECT_EQ(chosen[static_cast<std::size_t>(f)], m[1].str()) << c.name << " fold " << f + 1;
    }
    for (const char* file : {"grid.dat", "grid.png", "study.svm", "wtest.dat"})
      EXPECT_FALSE(fs::exists(nested.file(file))) << c.name << " " << file;
  }
}

// The summary: each fold's choice and figure, then the pooled estimate,
// which for accuracy is the scans right of all scans.
TEST(nested_cv, PoolsTheOuterPredictions) {
  run_folder dir;
  dir.write("study", nested_parameters + "search_by balanced_accuracy\n" + study_rows({}));
  const marlin_outcome got = run_marlin(dir.path(), {"study"}, "");
  ASSERT_EQ(got.status, 0) << got.output;
  const std::regex line(
      R"(Outer fold \d+: C = \S+, accuracy = (\S+), balanced accuracy = (\S+)\n)");
  double right = 0;
  int folds = 0;
  for (std::sregex_iterator m(got.output.begin(), got.output.end(), line), end; m != end; ++m) {
    right += std::stod((*m)[1]) * 10;
    // Five scans of either class a subject: balanced accuracy is accuracy.
    EXPECT_EQ(std::stod((*m)[1]), std::stod((*m)[2]));
    ++folds;
  }
  ASSERT_EQ(folds, 4) << got.output;
  std::smatch pooled;
  ASSERT_TRUE(std::regex_search(got.output, pooled, std::regex(R"(Nested accuracy : (\S+)\n)")));
  EXPECT_NEAR(std::stod(pooled[1]), right / 40, 1e-8);
  EXPECT_NE(got.output.find("Nested balanced accuracy : "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file("permutations.dat")));
}

const std::string permutation_parameters =
    "@parameters\npattern\nC 1\nverbosity 1\ncv 4\ncv_groups\nkernel_cache 64\n";

struct study_output {
  std::string output;
  std::string permutations;
};

study_output study_run(const std::string& parameters, const std::string& rows,
                       const std::vector<std::string>& args) {
  run_folder dir;
  dir.write("study", parameters + rows);
  std::vector<std::string> all = args;
  all.push_back("study");
  const marlin_outcome got = run_marlin(dir.path(), all, "");
  EXPECT_EQ(got.status, 0) << got.output;
  return {got.output, dir.read("permutations.dat")};
}

const std::string nested_permutations = nested_parameters + "permutations 12\n";
const std::string plain_permutations = permutation_parameters + "permutations 12\n";

// The whole output, on 1, 4 and 8 threads: the real run's folds side by
// side, then the permutations.
TEST(permutations, SameOnEveryThreadCount) {
  for (const std::string& parameters : {nested_permutations, plain_permutations}) {
    const study_output one = study_run(parameters, study_rows({}), {"--threads", "1"});
    EXPECT_NE(one.output.find("Permutation test: S = "), std::string::npos) << one.output;
    EXPECT_EQ(std::count(one.permutations.begin(), one.permutations.end(), '\n'), 13);
    for (const char* threads : {"4", "8"}) {
      const study_output many = study_run(parameters, study_rows({}), {"--threads", threads});
      EXPECT_EQ(many.output, one.output) << threads;
      EXPECT_EQ(many.permutations, one.permutations) << threads;
    }
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Permutation k is the same whatever P: 5 permutations are the first 5 of
// 12, and some of them differ from each other.
TEST(permutations, PermutationKDoesNotDependOnP) {
  for (const bool one_class : {false, true}) {
    study_shape shape;
    shape.subjects = 8;
    shape.scans = 4;
    shape.one_class = one_class;
    const std::string rows = study_rows(shape);
    const std::vector<std::string> twelve =
        lines_of(study_run(plain_permutations, rows, {}).permutations);
    const std::vector<std::string> five =
        lines_of(study_run(permutation_parameters + "permutations 5\n", rows, {}).permutations);
    ASSERT_EQ(twelve.size(), 13u);
    ASSERT_EQ(five.size(), 6u);
    EXPECT_TRUE(std::equal(five.begin(), five.end(), twelve.begin()));
    std::vector<std::string> measures;
    for (std::size_t k = 1; k < twelve.size(); ++k)
      measures.push_back(twelve[k].substr(twelve[k].find(' ')));
    std::sort(measures.begin(), measures.end());
    EXPECT_GT(std::unique(measures.begin(), measures.end()) - measures.begin(), 1);
  }
}

// A planted effect: no permuted run comes near, so p = 1 / (P + 1).
TEST(permutations, PlantedEffectGivesTheSmallestP) {
  study_shape strong;
  strong.effect = 4;
  const study_output got = study_run(permutation_parameters + "permutations 19\n",
                                     study_rows(strong), {});
  EXPECT_NE(got.output.find("Permutation test: S = 1, p = 0.05 (0 of 19 permutations at least as "
                            "good)\n"),
            std::string::npos)
      << got.output;
}

// The Kolmogorov distribution's tail: P(sqrt(n) D > x).
double kolmogorov_tail(double x) {
  double sum = 0;
  for (int k = 1; k < 100; ++k) sum += (k % 2 ? 2 : -2) * std::exp(-2.0 * k * k * x * x);
  return sum;
}

// Labels independent of the data: over 200 data sets the p-values of 99
// permutations are uniform, by a Kolmogorov-Smirnov test at 1%. The
// measure is the AUC, which rarely ties, so p is nearly continuous. The
// labels fall by chance: labels in a fixed pattern would meet the same
// folds in every set (the sequence starts alike in every run), and the
// test would be conditional on that one pattern.
TEST(permutations, PValuesUnderTheNullAreUniform) {
  std::vector<double> ps;
  const std::regex line(R"(Permutation test: S = \S+, p = (\S+) )");
  for (unsigned seed = 1; seed <= 200; ++seed) {
    study_shape null;
    null.effect = 0;
    null.subjects = 1;
    null.scans = 24;
    null.voxels = 3;
    null.seed = seed;
    null.coin_labels = true;
    const study_output got = study_run(
        "@parameters\npattern\nC 1\nverbosity 1\ncv 4\nsearch_by auc\npermutations 99\n",
        study_rows(null), {});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(got.output, m, line)) << got.output;
    ps.push_back(std::stod(m[1]));
  }
  std::sort(ps.begin(), ps.end());
  double D = 0;
  const double n = static_cast<double>(ps.size());
  for (std::size_t i = 0; i < ps.size(); ++i)
    D = std::max({D, (i + 1) / n - ps[i], ps[i] - i / n});
  EXPECT_GT(kolmogorov_tail(std::sqrt(n) * D), 0.01) << "D = " << D;
}

// --shard I/N over 4 processes, merged: the summary and the files of the
// whole run, byte for byte; with permutations, and over outer folds alone.
TEST(shards, MergeGivesTheWholeRun) {
  for (const std::string& parameters : {nested_permutations, plain_permutations, nested_parameters}) {
    const std::string rows = study_rows({});
    run_folder whole, split;
    whole.write("study", parameters + rows);
    split.write("study", parameters + rows);
    const marlin_outcome one = run_marlin(whole.path(), {"study"}, "");
    ASSERT_EQ(one.status, 0) << one.output;
    std::vector<std::string> merge = {"--merge"};
    for (int i = 0; i < 4; ++i) {
      const std::string shard = std::to_string(i) + "/4";
      const marlin_outcome part = run_marlin(split.path(), {"--threads", "2", "--shard", shard, "study"}, "");
      ASSERT_EQ(part.status, 0) << part.output;
      EXPECT_NE(part.output.find("written to study.shard-" + std::to_string(i) + "-of-4"),
                std::string::npos)
          << part.output;
      merge.push_back("study.shard-" + std::to_string(i) + "-of-4");
    }
    EXPECT_FALSE(fs::exists(split.file("permutations.dat")));
    std::reverse(merge.begin() + 1, merge.end());  // any order
    const marlin_outcome merged = run_marlin(split.path(), merge, "");
    ASSERT_EQ(merged.status, 0) << merged.output;
    // The summary ends the whole run's output; a nested run prints nothing
    // else at this verbosity, a plain one its folds' lines before.
    const std::size_t tail = one.output.size() - std::min(one.output.size(), merged.output.size());
    EXPECT_EQ(one.output.substr(tail), merged.output);
    if (parameters != plain_permutations) {
      EXPECT_EQ(merged.output, one.output);
    }
    EXPECT_NE(merged.output, "");
    EXPECT_EQ(split.read("permutations.dat"), whole.read("permutations.dat"));
  }
}

// A missing, repeated or foreign shard, or a file that is none: an error
// naming it, and no file written.
TEST(shards, BadSetsOfShardsWriteNothing) {
  run_folder dir;
  dir.write("study", plain_permutations + study_rows({}));
  dir.write("other", plain_permutations + study_rows({.seed = 2}));
  for (const char* name : {"study", "other"})
    for (const char* shard : {"0/3", "1/3", "2/3"})
      ASSERT_EQ(run_marlin(dir.path(), {"--shard", shard, name}, "").status, 0);
  const struct {
    std::vector<std::string> files;
    std::string error;
  } cases[] = {
      {{"study.shard-0-of-3", "study.shard-2-of-3"}, "*** ERROR: shard 1 of 3 is missing"},
      {{"study.shard-0-of-3", "study.shard-1-of-3", "study.shard-1-of-3", "study.shard-2-of-3"},
       "*** ERROR: shard 1 is given twice: study.shard-1-of-3 and study.shard-1-of-3"},
      {{"study.shard-0-of-3", "other.shard-1-of-3", "study.shard-2-of-3"},
       "*** ERROR: other.shard-1-of-3 belongs to another run than study.shard-0-of-3"},
      {{"study.shard-0-of-3", "study", "study.shard-2-of-3"},
       "*** ERROR: study is not a shard file of marlin"},
      {{"study.shard-0-of-3", "absent", "study.shard-2-of-3"},
       "*** ERROR: absent is not a shard file of marlin"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--merge"};
    args.insert(args.end(), c.files.begin(), c.files.end());
    const marlin_outcome got = run_marlin(dir.path(), args, "");
    EXPECT_EQ(got.status, 1) << c.error;
    EXPECT_EQ(got.output, c.error + ", nothing merged\n");
    EXPECT_FALSE(fs::exists(dir.file("permutations.dat"))) << c.error;
  }
}

// The progress line goes to the error stream alone, and standard output
// stays as it is without it.
TEST(progress, OnlyOnTheErrorStream) {
  run_folder quiet, shown;
  quiet.write("study", plain_permutations + study_rows({}));
  shown.write("study", plain_permutations + study_rows({}));
  const marlin_outcome without = run_marlin(quiet.path(), {"study"}, "");
  setenv("MARLIN_PROGRESS", "1", 1);
  const marlin_outcome with = run_marlin(shown.path(), {"study"}, "");
  unsetenv("MARLIN_PROGRESS");
  EXPECT_EQ(without.errors, "");
  EXPECT_EQ(with.output, without.output);
  EXPECT_NE(with.errors.find("\rstudy: 12/12 units, "), std::string::npos) << with.errors;
}

const std::string grouped_rows = study_rows({});

const std::vector<marlin_case> study_refusals = {
    {.name = "study_needs_classification",
     .args = {"study"},
     .files = {{"study", "@parameters\nregression\ncv 3\npermutations 5\n" + grouped_rows}},
     .expected_output = "*** ERROR: outer_cv and permutations need classification, exiting.\n",
     .expected_status = 1},
    {.name = "permutations_need_folds",
     .args = {"study"},
     .files = {{"study", "@parameters\npattern\npermutations 5\n" + grouped_rows}},
     .expected_output = "*** ERROR: permutations need cross_validation or outer_cv, exiting.\n",
     .expected_status = 1},
    {.name = "nested_search_needs_inner_folds",
     .args = {"study"},
     .files = {{"study", "@parameters\npattern\nouter_cv 4\nsearch_C m\nCmax 10\nCdelta 10\n" +
                             grouped_rows}},
     .expected_output = "*** ERROR: outer_cv with a search needs cross_validation for the inner "
                        "folds, exiting.\n",
     .expected_status = 1},
    {.name = "study_refuses_a_window",
     .args = {"study"},
     .files = {{"study", "@parameters\npattern\ncv 4\ncv_window 2\npermutations 5\n" + grouped_rows}},
     .expected_output = "*** ERROR: outer_cv and permutations do not go with cv_window, exiting.\n",
     .expected_status = 1},
    {.name = "outer_folds_of_one_group",
     .args = {"study"},
     .files = {{"study", "@parameters\npattern\nouter_cv 4\ncv_groups\n" +
                             study_rows({.subjects = 1})}},
     .expected_output = "*** ERROR: outer_cv needs at least 2 folds, exiting.\n",
     .expected_status = 1},
    {.name = "shard_without_a_study",
     .args = {"--shard", "0/2", "study"},
     .files = {{"study", "@parameters\npattern\ncv 4\n" + grouped_rows}},
     .expected_output = "*** ERROR: --shard needs outer_cv or permutations, exiting.\n",
     .expected_status = 1},
    {.name = "more_shards_than_units",
     .args = {"--shard", "0/6", "study"},
     .files = {{"study", "@parameters\npattern\nouter_cv 4\ncv_groups\n" + grouped_rows}},
     .expected_output = "*** ERROR: --shard of 6 leaves a shard without a unit: the study has 4, "
                        "exiting.\n",
     .expected_status = 1},
    {.name = "shard_beyond_the_count",
     .args = {"--shard", "4/4", "study"},
     .expected_output = "*** ERROR: --shard needs I/N, a shard I from 0 to N - 1 of N, not \"4/4\"\n",
     .expected_status = 1},
    {.name = "shard_without_a_slash",
     .args = {"--shard", "3", "study"},
     .expected_output = "*** ERROR: --shard needs I/N, a shard I from 0 to N - 1 of N, not \"3\"\n",
     .expected_status = 1},
    {.name = "outer_cv_of_one_fold",
     .args = {"study"},
     .files = {{"study", "@parameters\npattern\nouter_cv 1\n" + grouped_rows}},
     .expected_output = "*** Error while reading input: Invalid value for parameter 'outer_cv'\n",
     .expected_status = 1,
     .match = output_match::lines_in_order},
    {.name = "check_names_the_study",
     .args = {"--check", "study"},
     .files = {{"study", nested_parameters + "permutations 12\n" + grouped_rows}},
     .expected_output = "Experiment  : 3-fold cross-validation, folds in input order, folds of "
                        "whole groups\n"
                        "Study       : 4 outer folds, the choice nested, 12 permutations\n",
     .match = output_match::lines_in_order,
     .absent_files = {"permutations.dat"}},
    {.name = "no_permutations",
     .args = {"study"},
     .files = {{"study", "@parameters\npattern\ncv 4\npermutations 0\n" + grouped_rows}},
     .expected_output = "*** Error while reading input: Invalid value for parameter 'permutations'\n",
     .expected_status = 1,
     .match = output_match::lines_in_order},
};

INSTANTIATE_TEST_SUITE_P(StudyRefusals, marlin_run, ::testing::ValuesIn(study_refusals), case_name);

}  // namespace

// Test sets given to a study are named as untested, not dropped silently,
// and the study's own output is otherwise unchanged.
TEST(study, TestSetsGivenAreNamedAsUntested) {
  run_folder alone, with_tests;
  alone.write("study", plain_permutations + study_rows({}));
  with_tests.write("study", plain_permutations + study_rows({}));
  with_tests.write("test", study_rows({.seed = 3}));
  const marlin_outcome one = run_marlin(alone.path(), {"study"}, "");
  const marlin_outcome two = run_marlin(with_tests.path(), {"study", "test"}, "");
  ASSERT_EQ(two.status, 0) << two.output;
  const std::string warning = "WARNING: a study tests no test set: 1 given are not tested\n";
  ASSERT_EQ(two.output.substr(0, warning.size()), warning) << two.output;
  EXPECT_EQ(two.output.substr(warning.size()), one.output);
  EXPECT_FALSE(fs::exists(with_tests.file("test.pred")));
}
