#include "driver/experiment_runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/random.h"
#include "driver/parallel_steps.h"
#include "examples/example_set.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_lintransform.h"
#include "kernels/kernel_radial.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "parameters/parameter_set.h"
#include "trainer/svm.h"
#include "trainer/svm_pattern.h"
#include "trainer/svm_regression.h"

#if __has_include("trainer/svm_nu_pattern.h") && __has_include("trainer/svm_nu_regression.h")
#include "trainer/svm_nu_pattern.h"
#include "trainer/svm_nu_regression.h"
#define HAVE_NU 1
#else
#define HAVE_NU 0
#endif
#if __has_include("trainer/svm_distribution.h")
#include "trainer/svm_distribution.h"

namespace marlin {
#define HAVE_DISTRIBUTION 1
#else
#define HAVE_DISTRIBUTION 0
#endif

namespace {

using marlin_testing::console_capture;

namespace fs = std::filesystem;

enum class kind { pattern, regression, nu_pattern, nu_regression, distribution };

bool is_kind(svm* m, kind k) {
  switch (k) {
    case kind::pattern:
      // A distribution machine is a classifier too; demand the exact class.
      return m != nullptr && typeid(*m) == typeid(svm_pattern);
    case kind::regression:
      return m != nullptr && typeid(*m) == typeid(svm_regression);
#if HAVE_NU
    case kind::nu_pattern:
      return m != nullptr && typeid(*m) == typeid(svm_nu_pattern);
    case kind::nu_regression:
      return m != nullptr && typeid(*m) == typeid(svm_nu_regression);
#endif
#if HAVE_DISTRIBUTION
    case kind::distribution:
      return m != nullptr && typeid(*m) == typeid(svm_distribution);
#endif
    default:
      return false;
  }
}

bool available(kind k) {
  if (k == kind::nu_pattern || k == kind::nu_regression) return HAVE_NU;
  if (k == kind::distribution) return HAVE_DISTRIBUTION;
  return true;
}

TEST(MakeMachine, DistributionThenNuThenPatternDecide) {
  struct row {
    int is_distribution, is_nu, is_pattern;
    kind expected;
  };
  const std::vector<row> rows = {
      {0, 0, 1, kind::pattern},       {0, 0, 0, kind::regression},   {0, 1, 1, kind::nu_pattern},
      {0, 1, 0, kind::nu_regression}, {1, 0, 1, kind::distribution}, {1, 1, 0, kind::distribution},
      {1, 1, 1, kind::distribution},
  };
  for (const row& r : rows) {
    parameter_set p;
    p.is_distribution = r.is_distribution;
    p.is_nu = r.is_nu;
    p.is_pattern = r.is_pattern;
    console_capture console;
    std::unique_ptr<svm> m = make_machine(p);
    if (available(r.expected)) {
      EXPECT_TRUE(is_kind(m.get(), r.expected)) << r.is_distribution << r.is_nu << r.is_pattern;
      EXPECT_EQ(console.text(), "");
    } else {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(console.text().rfind("*** ERROR: ", 0), 0u) << console.text();
    }
  }
}

class scratch_file {
 public:
  scratch_file()
      : path_(fs::temp_directory_path() /
              ("marlin_runner_" + std::to_string(::getpid()) + ".pred")) {}
  ~scratch_file() {
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  std::string name() const { return path_.string(); }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  fs::path path_;
};

// A predicted set as the runner holds it: attributes scaled with the
// training statistics, targets already in the units of the input.
void fill_predicted(example_set& set) {
  set.set_dim(1);
  const double first[3] = {1.0, 8.0, 0.0};    // scaled attribute 1, prediction 8
  const double second[3] = {-0.5, 2.5, 0.0};  // scaled attribute -0.5, prediction 2.5
  set.add_example(first);
  set.add_example(second);
  set.set_has_y();
  set.compress();
  const double exp[2] = {2.0, 10.0};
  const double var[2] = {3.0, 5.0};
  set.set_scaling(exp, var);
  example_format f;
  f.where_x = 1;
  f.where_y = 0;
  set.set_format(f);
}

TEST(WritePredictions, TargetsStayInInputUnitsAndAttributesAreMappedBack) {
  example_set set;
  fill_predicted(set);
  scratch_file file;
  ASSERT_TRUE(write_predictions(file.name(), set));
  const std::vector<std::string> expected = {
      "@examples",
      "# svm example set",
      "dimension 1",
      "number 2",
      "b 0",
      "format xy",
      // 2 + 3 * 1 = 5 and 2 + 3 * -0.5 = 0.5; the predictions as they were.
      "5 8",
      "0.5 2.5",
  };
  EXPECT_EQ(file.lines(), expected);
}

TEST(WritePredictions, SetWithoutStatisticsIsWrittenAsStored) {
  example_set set;
  set.set_dim(1);
  const double v[3] = {4.0, -1.25, 0.0};
  set.add_example(v);
  set.set_has_y();
  set.compress();
  scratch_file file;
  ASSERT_TRUE(write_predictions(file.name(), set));
  const auto lines = file.lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "@examples");
  EXPECT_EQ(lines[6], "-1.25 4");  // default layout: target first
}

TEST(WriteExampleFile, UsesTheRequestedPrecision) {
  example_set set;
  set.set_dim(1);
  const double v[3] = {1.0 / 3.0, 1.0, 0.0};
  set.add_example(v);
  set.set_has_y();
  set.compress();
  scratch_file file;
  ASSERT_TRUE(write_example_file(file.name(), set, 16, false));
  const auto lines = file.lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "# svm example set");
  // The writer caps the digits at 15.
  EXPECT_EQ(lines[5], "1 0.333333333333333");
}

TEST(WriteExampleFile, AFileThatCannotBeCreatedIsReported) {
  example_set set;
  set.set_dim(1);
  const double v[3] = {1.0, 1.0, 0.0};
  set.add_example(v);
  set.compress();
  const std::string name = (fs::temp_directory_path() / "marlin_no_such_dir" / "x.svm").string();
  console_capture console;
  EXPECT_FALSE(write_example_file(name, set, 16, false));
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{"*** ERROR: Could not write file \"" + name + "\""});
}

// The runner hands the costs one training derived to the trainings after
// it, and leaves every other setting as it was read.
TEST(ExperimentRunner, CostsATrainingDerivedHoldForTheTrainingsAfterIt) {
  input_state state;
  state.parameters = std::make_unique<parameter_set>();
  state.the_kernel = std::make_unique<kernel_dot>();
  state.training_set = marlin_testing::make_set(marlin_testing::two_clouds(30, 3));
  parameter_set& p = *state.parameters;
  p.is_pattern = 1;
  p.scale_y = 0;
  p.balance_cost = 1;
  p.verbosity = 2;
  svm_pattern machine;
  experiment_runner runner(state, machine);
  std::string first, second;
  {
    console_capture console;
    runner.run_training({0, 2});
    first = console.text();
  }
  {
    console_capture console;
    runner.run_training({0, 2});
    second = console.text();
  }
  const example_set& set = *state.training_set;
  double norm = 0;
  for (int i = 0; i < set.size(); ++i) norm += dot_product(set.get_example(i), set.get_example(i));
  EXPECT_DOUBLE_EQ(p.C, 1 / (norm / set.size()));
  EXPECT_NE(first.find("C set to "), std::string::npos);
  EXPECT_EQ(second.find("C set to "), std::string::npos);
  EXPECT_DOUBLE_EQ(p.Lpos, static_cast<double>(set.count_pos()) / set.size());
  EXPECT_DOUBLE_EQ(p.Lneg, static_cast<double>(set.count_neg()) / set.size());
  EXPECT_EQ(p.verbosity, 2);
  EXPECT_EQ(p.cross_validation, 0);
}

// Workers copy the kernel itself, so a kernel whose definition would not
// read back (here a transform left without its sub-kernel) gets workers too,
// and a worker trains what the runner trains.
TEST(ExperimentRunner, WorkersCopyKernelsWhoseTextWouldNotReadBack) {
  for (const bool without_sub : {true, false}) {
    SCOPED_TRACE(without_sub ? "without sub-kernel" : "radial sub-kernel");
    input_state state;
    state.parameters = std::make_unique<parameter_set>();
    auto transform = std::make_unique<kernel_lintransform>();
    transform->a = 0.7071067811865476;
    transform->b = 0.25;
    if (!without_sub) {
      auto radial = std::make_unique<kernel_radial>();
      radial->gamma = 0.3;
      transform->sub = std::move(radial);
    }
    state.the_kernel = std::move(transform);
    state.training_set = marlin_testing::make_set(marlin_testing::two_clouds(30, 3));
    parameter_set& p = *state.parameters;
    p.is_pattern = 1;
    p.scale_y = 0;
    p.C = 1;
    svm_pattern machine;
    experiment_runner runner(state, machine);
    const std::unique_ptr<fold_worker> worker = runner.make_worker(8);
    ASSERT_NE(worker, nullptr);
    console_capture quiet;
    // Each trains a set of its own, from the same random state.
    const auto again = marlin_testing::make_set(marlin_testing::two_clouds(30, 3));
    marlin_random::reset();
    runner.setup(*state.training_set);
    const svm_result ours = runner.train(*state.training_set);
    marlin_random::reset();
    worker->setup(*again);
    const svm_result theirs = worker->train(*again);
    EXPECT_EQ(theirs.number_svs, ours.number_svs);
    EXPECT_EQ(theirs.loss, ours.loss);
    EXPECT_EQ(again->get_b(), state.training_set->get_b());
    for (int i = 0; i < again->size(); ++i)
      EXPECT_EQ(again->get_alpha(i), state.training_set->get_alpha(i)) << i;
  }
}

}  // namespace

}  // namespace marlin
