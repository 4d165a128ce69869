/*
 * Checks which machine the two factory functions build from the flags of a parameter set.
 * make_machine returns one of five binary machines, which is_kind identifies by exact class.
 * make_trained_machine sits one level higher: it returns either a multiclass machine or a
 * binary_machine that holds such a binary machine, so the second test looks inside the wrapper
 * with the same helper. Both tests also require that building prints nothing.
 */
#include "driver/make_machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>
#include <vector>

#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "parameters/parameter_set.h"
#include "trainer/binary_machine.h"
#include "trainer/svm.h"
#include "trainer/svm_distribution.h"
#include "trainer/svm_multiclass.h"
#include "trainer/svm_nu_pattern.h"
#include "trainer/svm_nu_regression.h"
#include "trainer/svm_pattern.h"
#include "trainer/svm_regression.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

enum class kind { pattern, regression, nu_pattern, nu_regression, distribution };

// The null check must come before typeid, which throws for a dereferenced null pointer. Applied to
// the object, typeid gives its dynamic class and not svm.
bool is_kind(svm* m, kind k) {
  switch (k) {
    case kind::pattern:
      // A distribution machine is a classifier too; demand the exact class.
      return m != nullptr && typeid(*m) == typeid(svm_pattern);
    case kind::regression:
      return m != nullptr && typeid(*m) == typeid(svm_regression);
    case kind::nu_pattern:
      return m != nullptr && typeid(*m) == typeid(svm_nu_pattern);
    case kind::nu_regression:
      return m != nullptr && typeid(*m) == typeid(svm_nu_regression);
    case kind::distribution:
      return m != nullptr && typeid(*m) == typeid(svm_distribution);
  }
  // Reached only when k holds none of the named kinds.
  return false;
}

// Distribution wins over both other flags, as row {1, 1, 0} shows. Without it is_nu picks the nu
// family, and is_pattern then chooses between classifier and regression.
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
    EXPECT_TRUE(is_kind(m.get(), r.expected)) << r.is_distribution << r.is_nu << r.is_pattern;
    EXPECT_EQ(console.text(), "");
  }
}

// The runner never asks which machine it has: "multiclass" gives one over
// the run's classes, anything else the binary machine of make_machine.
TEST(MakeTrainedMachine, MulticlassGivesThePairMachineOverTheRunsClasses) {
  struct row {
    int is_multiclass, is_pattern;
    bool multiclass, classifies;
  };
  const std::vector<row> rows = {
      {1, 1, true, true},
      {0, 1, false, true},
      {0, 0, false, false},
  };
  // The targets run 7, 3, 7, 5: one repeats and they are not sorted, so the class list below can
  // tell apart first appearance, sorting and missing removal of duplicates.
  const auto training = marlin_testing::make_set(
      {{{0.0}, 7.0}, {{1.0}, 3.0}, {{2.0}, 7.0}, {{3.0}, 5.0}});
  for (const row& r : rows) {
    parameter_set p;
    p.is_multiclass = r.is_multiclass;
    p.is_pattern = r.is_pattern;
    // Declared before the machine and so destroyed after it, which keeps the kernel alive for the
    // machine's whole life.
    bound_kernel k{kernel_dot()};
    console_capture console;
    const std::unique_ptr<trained_machine> m = make_trained_machine(p, k, *training);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->classifies(), r.classifies) << r.is_multiclass << r.is_pattern;
    const auto* multi = dynamic_cast<const svm_multiclass*>(m.get());
    auto* binary = dynamic_cast<binary_machine*>(m.get());
    EXPECT_EQ(multi != nullptr, r.multiclass);
    EXPECT_EQ(binary != nullptr, !r.multiclass);
    if (multi) {
      // Classes stand in order of first appearance, each once: 7, 3, 5.
      EXPECT_EQ(multi->classes(), (std::vector<double>{7, 3, 5}));
    }
    if (binary) {
      EXPECT_TRUE(is_kind(&binary->machine(), r.is_pattern ? kind::pattern : kind::regression));
    }
    EXPECT_EQ(console.text(), "");
  }
}

}  // namespace

}  // namespace marlin
