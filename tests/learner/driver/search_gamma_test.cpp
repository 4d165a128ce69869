// The grid over C and gamma: its candidates, the choice of a point, what
// the run must have for it.

#include "driver/search_gamma.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "kernels/kernel_anova.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_radial.h"

namespace marlin {

namespace {

TEST(GridCandidates, FromTheFirstTimesTheFactorUpToTheLast) {
  struct candidates_case {
    double first, last, factor;
    std::vector<double> expected;
  };
  // The last value is a bound and not a candidate of its own: from 1 by 3 up to 10 the list stops
  // at 9, because 27 is beyond it. A first value above the last gives an empty list.
  const std::vector<candidates_case> cases = {
      {0.125, 2, 2, {0.125, 0.25, 0.5, 1, 2}},
      {1, 1, 2, {1}},
      {1, 10, 3, {1, 3, 9}},
      {4, 2, 2, {}},
  };
  for (const candidates_case& c : cases)
    EXPECT_EQ(grid_candidates(c.first, c.last, c.factor), c.expected) << c.first << " " << c.last;
  // This range would hold about 14 million values, so the list is cut off at 1000.
  EXPECT_EQ(grid_candidates(1e-300, 1e300, 1.0001).size(), 1000u);
}

TEST(GridPoints, TheLeastCriterionWinsTiesGoToTheSmallerCThenTheSmallerGamma) {
  grid_points g;
  g.Cs = {1, 2, 4};
  g.gammas = {0.5, 1};
  // Points C-major: (1, .5) (1, 1) (2, .5) (2, 1) (4, .5) (4, 1).
  g.criterion = {0.3, 0.2, 0.1, 0.1, 0.1, 0.4};
  // Points 2, 3 and 4 tie at 0.1. Point 2 is (2, 0.5), with a smaller C than point 4 and a smaller
  // gamma than point 3.
  EXPECT_EQ(g.best(), 2);
  g.criterion = {0.3, 0.05, 0.1, 0.05, 0.05, 0.4};
  // C is compared first: (1, 1) wins over (4, 0.5) although its gamma is larger.
  EXPECT_EQ(g.best(), 1);
  g.criterion = {0.3, 0.2, 0.1, 0.1, 0.1, 0.0};
  EXPECT_EQ(g.best(), 5);
}

// The state takes ownership of the kernel, which may be null to stand for an input without one.
input_state grid_state(std::unique_ptr<kernel> k, int folds, char search_C) {
  input_state state;
  state.parameters = std::make_unique<parameter_set>();
  state.parameters->search_gamma = 1;
  state.parameters->cross_validation = folds;
  state.parameters->search_C = search_C;
  state.the_kernel = std::move(k);
  return state;
}

// Turns the outcome into a string, with "none" when the check accepts the state. An exception of
// another type is not caught and fails the test.
std::string check_message(const input_state& state) {
  try {
    check_gamma_search(state);
  } catch (const read_exception& e) {
    return e.message;
  }
  return "none";
}

TEST(CheckGammaSearch, NeedsCrossValidationAStepSearchForCAndAGammaLine) {
  EXPECT_EQ(check_message(grid_state(std::make_unique<kernel_radial>(), 5, 'm')), "none");
  EXPECT_EQ(check_message(grid_state(std::make_unique<kernel_anova>(), 5, 'n')), "none");
  EXPECT_EQ(check_message(grid_state(std::make_unique<kernel_radial>(), 0, 'm')),
            "search_gamma needs cross_validation");
  EXPECT_EQ(check_message(grid_state(std::make_unique<kernel_radial>(), 5, 'g')),
            "search_gamma goes with search_C m or no search for C");
  EXPECT_EQ(check_message(grid_state(std::make_unique<kernel_dot>(), 5, 'm')),
            "search_gamma needs a kernel with a gamma line (radial or anova)");
  EXPECT_EQ(check_message(grid_state(nullptr, 5, 'm')),
            "search_gamma needs a kernel with a gamma line (radial or anova)");
  // All three conditions are violated here, but with search_gamma at 0 none of them is enforced.
  input_state off = grid_state(std::make_unique<kernel_dot>(), 0, 'a');
  off.parameters->search_gamma = 0;
  EXPECT_EQ(check_message(off), "none");
}

TEST(KernelGamma, TheGammaOfTheKernelsThatHaveOne) {
  kernel_radial radial;
  kernel_anova anova;
  kernel_dot dot;
  // Addresses are compared, so the function must return the kernel's own field. A copy holding the
  // same value would fail.
  EXPECT_EQ(kernel_gamma(radial), &radial.gamma);
  EXPECT_EQ(kernel_gamma(anova), &anova.gamma);
  EXPECT_EQ(kernel_gamma(dot), nullptr);
}

}  // namespace

}  // namespace marlin
