// A binary machine as the runner sees it, and the workers it makes for
// steps side by side.

#include "trainer/binary_machine.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/random.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_pattern.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

// A worker trains on a kernel of its own with its own parameter set: it
// derives the same C as the run's machine, hands it only to its own
// parameters, and its training gives the same figures.
TEST(BinaryMachine, AWorkerTrainsAsTheRunsMachineWithParametersOfItsOwn) {
  parameter_set p;
  p.is_pattern = 1;
  p.scale_y = 0;
  p.C = 0;
  p.verbosity = 0;
  bound_kernel k{kernel_dot()};
  binary_machine machine(k, 40, p, [] { return std::make_unique<svm_pattern>(); });
  parameter_set worker_p = p;
  const std::unique_ptr<trained_machine> worker = machine.make_worker(worker_p, 8);
  ASSERT_NE(worker, nullptr);
  EXPECT_EQ(worker->steps_pool(), nullptr);

  auto for_worker = marlin_testing::make_set(marlin_testing::two_clouds(30, 3));
  auto for_machine = marlin_testing::make_set(marlin_testing::two_clouds(30, 3));
  console_capture quiet;
  // Both trainings draw from the same place.
  marlin_random::reset();
  worker->set_verbosity(0);
  worker->bind(*for_worker);
  const svm_result by_worker = worker->train(*for_worker);
  EXPECT_GT(worker_p.C, 0);
  EXPECT_EQ(p.C, 0);
  marlin_random::reset();
  machine.set_verbosity(0);
  machine.bind(*for_machine);
  const svm_result by_machine = machine.train(*for_machine);
  EXPECT_EQ(p.C, worker_p.C);
  EXPECT_EQ(by_worker.loss, by_machine.loss);
  EXPECT_EQ(by_worker.number_svs, by_machine.number_svs);
  EXPECT_EQ(machine.statistics().loss, by_machine.loss);
  for (int i = 0; i < for_machine->size(); ++i)
    EXPECT_EQ(for_worker->get_alpha(i), for_machine->get_alpha(i)) << i;
  EXPECT_EQ(worker->test(*for_machine).accuracy, machine.test(*for_machine).accuracy);
  marlin_random::reset();
}

TEST(BinaryMachine, ClassifiesExactlyUnderPatternTargets) {
  for (const int is_pattern : {0, 1}) {
    parameter_set p;
    p.is_pattern = is_pattern;
    bound_kernel k{kernel_dot()};
    const binary_machine machine(k, 8, p, [] { return std::make_unique<svm_pattern>(); });
    EXPECT_EQ(machine.classifies(), is_pattern == 1);
  }
}

}  // namespace

}  // namespace marlin
