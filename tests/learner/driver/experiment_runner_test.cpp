#include "driver/experiment_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "examples/example_set.h"
#include "kernels/kernel_dot.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "parameters/parameter_set.h"
#include "trainer/binary_machine.h"
#include "trainer/svm_pattern.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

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
  binary_machine machine(*state.the_kernel, p.kernel_cache, p,
                         [] { return std::make_unique<svm_pattern>(); });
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

}  // namespace

}  // namespace marlin
