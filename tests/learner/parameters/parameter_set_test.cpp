/*
 * Pins the values a freshly built parameter_set carries, so that a changed default shows up as a
 * failed expectation naming the field.
 */
#include "parameters/parameter_set.h"

#include <gtest/gtest.h>

namespace marlin {

namespace {

TEST(ParameterSetDefaults, EveryFieldStartsAtItsDefault) {
  // A const object without an initializer compiles only if its class supplies the starting values
  // itself, so everything compared below comes from parameter_set.
  const parameter_set p;
  EXPECT_EQ(p.C, 0.0);
  EXPECT_EQ(p.Lpos, 1.0);
  EXPECT_EQ(p.Lneg, 1.0);
  EXPECT_EQ(p.epsilon_pos, 0.0);
  EXPECT_EQ(p.epsilon_neg, 0.0);
  EXPECT_EQ(p.quadraticLoss_pos, 0);
  EXPECT_EQ(p.quadraticLoss_neg, 0);
  EXPECT_EQ(p.balance_cost, 0);
  EXPECT_EQ(p.scale, 1);
  EXPECT_EQ(p.scale_y, 1);
  EXPECT_EQ(p.default_format.sparse, 0);
  EXPECT_EQ(p.default_format.where_x, 2);
  EXPECT_EQ(p.default_format.where_y, 1);
  EXPECT_EQ(p.default_format.where_alpha, 0);
  EXPECT_EQ(p.default_format.delimiter, ' ');
  EXPECT_EQ(p.is_pattern, 0);
  EXPECT_EQ(p.is_linear, 1);
  EXPECT_EQ(p.is_distribution, 0);
  EXPECT_EQ(p.biased, 1);
  EXPECT_EQ(p.cross_validation, 0);
  EXPECT_EQ(p.cv_window, 0);
  EXPECT_EQ(p.cv_inorder, 0);
  EXPECT_EQ(p.search_C, 'n');
  EXPECT_EQ(p.search_stop, 0);
  EXPECT_EQ(p.Cmin, 1.0);
  EXPECT_EQ(p.Cmax, 1.0);
  EXPECT_EQ(p.Cdelta, 1.0);
  // EXPECT_EQ compares doubles exactly; 1e-10 has no exact binary form, so the default must round
  // to the same double as this literal.
  EXPECT_EQ(p.is_zero, 1e-10);
  EXPECT_EQ(p.nu, 0.0);
  EXPECT_EQ(p.is_nu, 0);
  EXPECT_EQ(p.max_iterations, 100000);
  EXPECT_EQ(p.working_set_size, 10);
  EXPECT_EQ(p.shrink_const, 50);
  EXPECT_EQ(p.descend, 1e-15);
  EXPECT_EQ(p.convergence_epsilon, 0.001);
  EXPECT_EQ(p.kernel_cache, 256);
  EXPECT_EQ(p.use_min_prediction, 0);
  EXPECT_EQ(p.verbosity, 3);
  EXPECT_EQ(p.print_w, 0);
  EXPECT_EQ(p.loo_estim, 0);
}

}  // namespace

}  // namespace marlin
