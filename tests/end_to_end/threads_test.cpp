// Runs on several threads give what one thread gives, bit for bit: the
// output (the time table aside), the status and every result file. The
// sets are large enough that rows, tests and predictions are split into
// blocks; the variable MARLIN_THREADS is overridden by the option.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "marlin_run.h"

namespace fs = std::filesystem;

namespace {

// Labels of the multi-class sets: unordered, negative and fractional.
const char* const class_labels[] = {"2", "-1", "0.5", "7", "4", "-3"};

// Examples of a fixed pseudo-random set; the target is a noisy rule on the
// attributes (a class sign when `classes`). With `labels` > 0 the target is
// one of that many class labels: the one of the largest of the first
// `labels` attributes.
std::string generated_set(int n, int dim, unsigned long long seed, bool classes, bool targets,
                          int labels = 0) {
  std::ostringstream out;
  out << "@examples\nformat " << (targets ? "yx" : "x") << "\ndimension " << dim << "\n";
  const auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  char text[32];
  for (int i = 0; i < n; ++i) {
    std::string line;
    double s = 0;
    int largest = 0;
    double largest_value = -2;
    for (int k = 0; k < dim; ++k) {
      const double v = 2 * next() - 1;
      s += k % 2 ? v : -v * v;
      if (k < labels && v > largest_value) {
        largest = k;
        largest_value = v;
      }
      std::snprintf(text, sizeof text, " %.5f", v);
      line += text;
    }
    s += 0.5 * (next() - 0.5);
    if (targets) {
      std::snprintf(text, sizeof text, "%.5f", s);
      if (labels > 0)
        out << class_labels[largest];
      else
        out << (classes ? (s > 0 ? "1" : "-1") : text);
    }
    out << line << "\n";
  }
  return out.str();
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The output without the time table, which alone may differ.
std::string without_times(const std::string& output) {
  static const char* const timed[] = {"Time for learning:", "init        : ", "optimizer   : ",
                                      "convergence : ",     "update ws   : ", "calc ws     : ",
                                      "=============",      "all         : "};
  std::istringstream in(output);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    bool drop = false;
    for (const char* t : timed) drop = drop || line.rfind(t, 0) == 0;
    if (!drop) kept += line + "\n";
  }
  return kept;
}

struct run_result {
  int status = -1;
  std::string output;
  std::map<std::string, std::string> files;
};

run_result run_in_fresh_dir(const std::vector<text_file>& inputs,
                            const std::vector<std::string>& args) {
  std::string pattern = (fs::temp_directory_path() / "marlin_threads_XXXXXX").string();
  EXPECT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path work = fs::path(pattern) / "run";
  fs::create_directory(work);
  for (const text_file& f : inputs) std::ofstream(work / f.name) << f.text;
  const marlin_outcome o = run_marlin(work.string(), args, "");
  run_result r{o.status, without_times(o.output), {}};
  for (const fs::directory_entry& e : fs::directory_iterator(work))
    r.files[e.path().filename().string()] = slurp(e.path());
  fs::remove_all(pattern);
  return r;
}

struct threads_case {
  const char* name;
  const char* parameters;
  const char* kernel;
  bool classes;
  const char* extra;  // "test", "predict" or ""
  int labels = 0;     // classes of a multi-class set, 0: none
};

class Threads : public ::testing::TestWithParam<threads_case> {};

TEST_P(Threads, EveryThreadCountGivesTheOneThreadResults) {
  const threads_case& c = GetParam();
  std::vector<text_file> inputs = {
      {"train.mar", std::string("@parameters\n") + c.parameters + "\n@kernel\n" + c.kernel +
                        "\n" + generated_set(1200, 8, 11, c.classes, true, c.labels)}};
  std::vector<std::string> names = {"train.mar"};
  if (std::string(c.extra) == "test" || std::string(c.extra) == "predict") {
    inputs.push_back({"more.mar", generated_set(800, 8, 12, c.classes, c.extra[0] == 't', c.labels)});
    names.push_back("more.mar");
  }
  const auto with_threads = [&](const char* n) {
    std::vector<std::string> args = {"--threads", n};
    args.insert(args.end(), names.begin(), names.end());
    return args;
  };
  const run_result one = run_in_fresh_dir(inputs, with_threads("1"));
  ASSERT_EQ(one.status, 0) << one.output;
  // Every run writes a result file, but a multi-class cross-validation
  // (no ".svm", no "wtest.dat").
  const bool writes_nothing = std::string(c.name) == "multiclass_cross_validation";
  ASSERT_GE(one.files.size(), inputs.size() + (writes_nothing ? 0 : 1));
  for (const char* n : {"2", "4", "7"}) {
    const run_result many = run_in_fresh_dir(inputs, with_threads(n));
    EXPECT_EQ(many.status, one.status) << n << " threads";
    EXPECT_EQ(many.output, one.output) << n << " threads";
    EXPECT_EQ(many.files, one.files) << n << " threads";
  }
}

const threads_case threads_cases[] = {
    {"radial_test", "pattern\nC 1\nverbosity 3", "type radial\ngamma 0.2", true, "test"},
    {"radial_small_cache", "pattern\nC 10\nkernel_cache 1", "type radial\ngamma 0.2", true,
     "test"},
    {"dot_predict", "pattern\nC 0.1", "type dot", true, "predict"},
    {"polynomial", "pattern\nC 0.1", "type polynomial\ndegree 2", true, "test"},
    {"radial_cross_validation", "regression\nC 1\nepsilon 0.1\ncross_validation 3",
     "type radial\ngamma 0.3", false, ""},
    {"regularized", "pattern\nC 1", "type regularized\n@kernel\ntype radial\ngamma 0.2", true,
     "test"},
    {"aggregation", "pattern\nC 1",
     "type aggregation\nnumber_parts 2\nrange 1 4\nrange 5 8\n@kernel\ntype radial\ngamma "
     "0.2\n@kernel\ntype dot",
     true, "test"},
    // A part that is an aggregation itself cuts the cut examples again.
    {"nested_aggregation", "pattern\nC 1",
     "type aggregation\nnumber_parts 2\nrange 1 4\nrange 5 8\n@kernel\ntype "
     "prod_aggregation\nnumber_parts 2\nrange 1 2\nrange 3 4\n@kernel\ntype radial\ngamma "
     "0.2\n@kernel\ntype dot\n@kernel\ntype radial\ngamma 0.5",
     true, "test"},
    // Steps side by side: a nu machine draws from the random sequence in
    // every step, a C of 0 is derived by the first step and handed on, the
    // search for C starts each candidate from the one before.
    {"nu_cross_validation", "regression\nnu 0.4\nC 5\ncross_validation 5\nverbosity 4",
     "type radial\ngamma 0.3", false, ""},
    {"derived_C_sliding_window", "pattern\nC 0\ncross_validation 6\ncv_window 2\nverbosity 4",
     "type radial\ngamma 0.2", true, ""},
    {"search_C_cross_validation",
     "pattern\nsearch_C m\nCmin 0.5\nCmax 2\nCdelta 2\ncross_validation 4\nverbosity 3",
     "type aggregation\nnumber_parts 2\nrange 1 4\nrange 5 8\n@kernel\ntype radial\ngamma "
     "0.2\n@kernel\ntype dot",
     true, "test"},
    // Pairs of classes side by side: their lines, the weight file the last
    // pair writes, the votes of tests and predictions; the dot pairs draw
    // from the random sequence (and are trained again where their start
    // was guessed wrong); pairs derive their own C; a cache too small for
    // two pairs at once trains them in sequence.
    {"multiclass_test", "multiclass\nC 1\nverbosity 4", "type radial\ngamma 0.3", true, "test",
     5},
    {"multiclass_predict", "multiclass\nC 0.5", "type dot", true, "predict", 4},
    {"multiclass_cross_validation", "multiclass\nC 1\ncross_validation 3\nverbosity 4",
     "type radial\ngamma 0.3", true, "", 4},
    {"multiclass_derived_C", "multiclass\nC 0\nverbosity 3",
     "type radial\ngamma 0.3", true, "test", 6},
    {"multiclass_search_C", "multiclass\nsearch_C m\nCmin 0.5\nCmax 2\nCdelta 2\n"
     "cross_validation 3\nverbosity 3", "type radial\ngamma 0.3", true, "test", 3},
    {"multiclass_small_cache", "multiclass\nC 1\nkernel_cache 12\nverbosity 3",
     "type polynomial\ndegree 2", true, "test", 4},
    // Probability outputs: the inner folds' trainings and the ".prob" files.
    {"probability_test", "pattern\nC 1\nprobability\nweight -1 3", "type radial\ngamma 0.2",
     true, "test"},
    {"probability_multiclass", "multiclass\nC 1\nprobability\nweight 7 2",
     "type radial\ngamma 0.3", true, "predict", 4},
    {"probability_regression", "regression\nC 1\nepsilon 0.1\nprobability",
     "type radial\ngamma 0.3", false, "test"},
    // The grid over C and gamma, its cross-validations side by side.
    {"grid_C_gamma", "pattern\ncv 3\nsearch_C m\nCmin 0.5\nCmax 2\nCdelta 2\nsearch_gamma\n"
     "gmin 0.1\ngmax 0.4\ngdelta 2", "type radial\ngamma 1", true, "test"},
};

INSTANTIATE_TEST_SUITE_P(Runs, Threads, ::testing::ValuesIn(threads_cases),
                         [](const ::testing::TestParamInfo<threads_case>& info) {
                           return std::string(info.param.name);
                         });

TEST(Threads, ACountThatIsNoWholeNumberEndsTheRunBeforeReading) {
  const run_result r = run_in_fresh_dir({{"train.mar", generated_set(20, 2, 3, true, true)}},
                                        {"--threads", "two", "train.mar"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output,
            "*** ERROR: --threads needs a whole number of threads from 0 (every core) to 1024, "
            "not \"two\"\n");
  EXPECT_EQ(r.files.size(), 1u);  // the input alone
}

}  // namespace
