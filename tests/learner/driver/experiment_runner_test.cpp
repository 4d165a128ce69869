/*
 * Trains real pattern machines on small generated sets to check what one training leaves behind
 * for others. The first test runs the same runner twice and looks at the shared parameters, which
 * carry derived costs from one run to the next. The second compares a machine with a worker made
 * from it, each training its own equal set from the same random state.
 */
#include "driver/experiment_runner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/random.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_lintransform.h"
#include "kernels/kernel_radial.h"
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
  // Owns the parameters, kernel and training set that the objects below are built from. Being
  // declared first, it is destroyed after them.
  input_state state;
  state.parameters = std::make_unique<parameter_set>();
  state.the_kernel = std::make_unique<kernel_dot>();
  state.training_set = marlin_testing::make_set(marlin_testing::two_clouds(30, 3));
  parameter_set& p = *state.parameters;
  p.is_pattern = 1;
  p.scale_y = 0;
  p.balance_cost = 1;
  p.verbosity = 2;
  bound_kernel k(*state.the_kernel);
  binary_machine machine(k, p.kernel_cache, p, [] { return std::make_unique<svm_pattern>(); });
  experiment_runner runner(state, machine);
  std::string first, second;
  {
    // Each run has its own capture, so the "C set to " line can be looked for in each run
    // separately.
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
  // Recomputes the derived C as one over the mean squared norm of the examples: a mean of 4 would
  // give C = 0.25.
  double norm = 0;
  for (int i = 0; i < set.size(); ++i) norm += dot_product(set.get_example(i), set.get_example(i));
  EXPECT_DOUBLE_EQ(p.C, 1 / (norm / set.size()));
  EXPECT_NE(first.find("C set to "), std::string::npos);
  // The second run finds C already set in the shared parameters and does not derive it again.
  EXPECT_EQ(second.find("C set to "), std::string::npos);
  // Balancing sets each side's cost to that side's share of the examples, so 12 positives among 30
  // would give Lpos 0.4 and Lneg 0.6. Checking after the second run also shows that the factors
  // are not applied twice.
  EXPECT_DOUBLE_EQ(p.Lpos, static_cast<double>(set.count_pos()) / set.size());
  EXPECT_DOUBLE_EQ(p.Lneg, static_cast<double>(set.count_neg()) / set.size());
  EXPECT_EQ(p.verbosity, 2);
  EXPECT_EQ(p.cross_validation, 0);
}

// Workers copy the kernel itself, so a kernel whose definition would not
// read back (here a transform left without its sub-kernel) gets workers too,
// and a worker trains what the runner trains.
TEST(ExperimentRunner, WorkersCopyKernelsWhoseTextWouldNotReadBack) {
  // The radial case is the ordinary one; the other leaves sub unset and must behave the same in
  // machine and worker.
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
    bound_kernel k(*state.the_kernel);
    binary_machine machine(k, p.kernel_cache, p, [] { return std::make_unique<svm_pattern>(); });
    // The worker gets a parameter object of its own, declared before it so that it outlives the
    // worker.
    parameter_set worker_parameters = p;
    const std::unique_ptr<trained_machine> worker = machine.make_worker(worker_parameters, 8);
    ASSERT_NE(worker, nullptr);
    console_capture quiet;
    // Each trains a set of its own, from the same random state.
    const auto again = marlin_testing::make_set(marlin_testing::two_clouds(30, 3));
    // Both trainings must start from the same generator state, so the reset is repeated before the
    // worker runs; otherwise it would continue from wherever the first training left the sequence.
    marlin_random::reset();
    machine.bind(*state.training_set);
    const svm_result ours = machine.train(*state.training_set);
    marlin_random::reset();
    worker->bind(*again);
    const svm_result theirs = worker->train(*again);
    // Compared exactly, without a tolerance: the worker has to repeat the same arithmetic step by
    // step, down to each multiplier and the offset b.
    EXPECT_EQ(theirs.number_svs, ours.number_svs);
    EXPECT_EQ(theirs.loss, ours.loss);
    EXPECT_EQ(again->get_b(), state.training_set->get_b());
    for (int i = 0; i < again->size(); ++i)
      EXPECT_EQ(again->get_alpha(i), state.training_set->get_alpha(i)) << i;
  }
}

}  // namespace

}  // namespace marlin
