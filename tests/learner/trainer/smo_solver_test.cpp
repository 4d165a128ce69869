#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "trainer/quadratic_problem.h"
#include "trainer/smo_solver.h"

namespace marlin {

namespace {

// Owns the arrays a quadratic_problem points into.
struct owned_problem {
  std::vector<double> c, H, A, b, l, u;
  quadratic_problem qp;

  owned_problem(std::vector<double> H_, std::vector<double> c_, std::vector<double> A_,
                std::vector<double> l_, std::vector<double> u_)
      : c(std::move(c_)), H(std::move(H_)), A(std::move(A_)), b(2, 0.0), l(std::move(l_)),
        u(std::move(u_)) {
    qp.n = static_cast<int>(c.size());
    qp.m = 1;
    qp.c = c.data();
    qp.H = H.data();
    qp.A = A.data();
    qp.b = b.data();
    qp.l = l.data();
    qp.u = u.data();
  }
};

enum class entry { pair, single, const_sum };

struct solve_case {
  std::string name;
  entry kind;
  std::vector<double> H, c, A, l, u, x0;
  int max_iteration;
  std::vector<double> x;  // expected solution
  double x_tolerance;     // 0: bit-exact
  int result;
  double lambda_eq;
  double lambda_nu;
};

int run(smo_solver& smo, entry kind, const quadratic_problem& qp, double* x) {
  switch (kind) {
    case entry::pair: return smo.smo_solve(qp, x);
    case entry::single: return smo.smo_solve_single(qp, x);
    case entry::const_sum: return smo.smo_solve_const_sum(qp, x);
  }
  return -1;
}

const double big = 1e20;

// Every expected value below is worked out by hand from the step rules.
std::vector<solve_case> solve_cases() {
  return {
      // g = (6, 4), lambda = -5: one pair step t = 1 moves both, keeping x1 + x2 = 10.
      {"pair_step_keeps_the_sum", entry::pair, {1, 0, 0, 1}, {1, -1}, {1, 1}, {0, 0}, {10, 10},
       {5, 5}, 10000, {4, 6}, 0, 0, -5, 0},
      // Already optimal: the stop test first passes after three iterations.
      {"optimal_start_needs_three_iterations", entry::pair, {1, 0, 0, 1}, {1, -1}, {1, 1},
       {0, 0}, {10, 10}, {4, 6}, 3, {4, 6}, 0, 0, -5, 0},
      {"optimal_start_hits_a_limit_of_two", entry::pair, {1, 0, 0, 1}, {1, -1}, {1, 1},
       {0, 0}, {10, 10}, {4, 6}, 2, {4, 6}, 0, 2, -5, 0},
      // Limit 0: the first (moving) pass ends the solve with 1 + stuck = 1.
      {"limit_after_a_moving_pass", entry::pair, {1, 0, 0, 1}, {1, -1}, {1, 1}, {0, 0},
       {10, 10}, {5, 5}, 0, {4, 6}, 0, 1, -5, 0},
      // Limit 1: the second pass finds no pair to move, 1 + stuck = 2.
      {"limit_after_a_stuck_pass", entry::pair, {1, 0, 0, 1}, {1, -1}, {1, 1}, {0, 0},
       {10, 10}, {5, 5}, 1, {4, 6}, 0, 2, -5, 0},
      // H = 0: q = 0, slope -2, the step runs to the end of the interval (t = hi = 5).
      // No free variable: lo = -g1 = -1, hi = -g2 = 1, lambda = 0.
      {"zero_curvature_runs_to_the_end", entry::pair, {0, 0, 0, 0}, {1, -1}, {1, 1}, {0, 0},
       {10, 10}, {5, 5}, 10000, {0, 10}, 0, 0, 0, 0},
      // Both pinned at 0 by sum 0: only lo = max(-1, -2) is set, lambda = lo.
      {"lambda_from_lower_bounds_only", entry::pair, {1, 0, 0, 1}, {1, 2}, {1, 1}, {0, 0},
       {10, 10}, {0, 0}, 10000, {0, 0}, 0, 0, -1, 0},
      // Both at the upper bound: g = (-19, -29), only hi = min(19, 29) is set.
      {"lambda_from_upper_bounds_only", entry::pair, {1, 0, 0, 1}, {-20, -30}, {1, 1}, {0, 0},
       {1, 1}, {1, 1}, 10000, {1, 1}, 0, 0, 19, 0},
      // Signs +1/-1 at the lower bound: lo = -g1 = -1, hi = g2 = 2, lambda = midpoint.
      {"lambda_midpoint_of_mixed_bounds", entry::pair, {1, 0, 0, 1}, {1, 2}, {1, -1}, {0, 0},
       {10, 10}, {0, 0}, 10000, {0, 0}, 0, 0, 0.5, 0},
      // Unbounded above: H = I, c = (1, -1), sum 4 -> x = (1, 3), g = (2, 2), lambda = -2.
      {"infinite_upper_bounds", entry::pair, {1, 0, 0, 1}, {1, -1}, {1, 1}, {0, 0},
       {big, big}, {2, 2}, 10000, {1, 3}, 0, 0, -2, 0},
      // Each coordinate clipped to u = 1; no multiplier without a constraint.
      {"single_clips_to_the_upper_bound", entry::single, {2, 0, 0, 2}, {-2, -4}, {1, 1}, {0, 0},
       {1, 1}, {0, 0}, 10000, {1, 1}, 0, 0, 0, 0},
      // Limit 0: the first step (x2 to 1) moved, 1 + moved = 2.
      {"single_limit_after_a_move", entry::single, {2, 0, 0, 2}, {-2, -4}, {1, 1}, {0, 0},
       {1, 1}, {0, 0}, 0, {0, 1}, 0, 2, 0, 0},
      // Limit 2: the third step (x2 again) does not move, 1 + moved = 1.
      {"single_limit_after_no_move", entry::single, {2, 0, 0, 2}, {-2, -4}, {1, 1}, {0, 0},
       {1, 1}, {0, 0}, 2, {1, 1}, 0, 1, 0, 0},
      // Interior optimum of the unconstrained problem x = -c / diag(H).
      {"single_interior_optimum", entry::single, {4, 0, 0, 2}, {-2, 1}, {1, -1}, {-5, -5},
       {5, 5}, {3, 3}, 10000, {0.5, -0.5}, 0, 0, 0, 0},
      // x1, x2 start at their upper bound 2. Steps: x2 = 10/19, x1 = 2/19, x2 = 0; the
      // next selection passes over x1 (selected last time) while g1 = 60/19. The stop
      // must still see x1: the optimum is 0, where g = c > 0 holds every variable.
      {"single_stop_sees_the_last_selected", entry::single, {11, -6, 5, -6, 19, -9, 5, -9, 6},
       {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {2, 2, 0}, 10000, {0, 0, 0}, 0, 0, 0, 0},
      // Signs (+,-,+,-): only x1, x3 trade (to 4, 6); x2, x4 are optimal already.
      // Both sides free with g = 5: lambda_eq = 0, lambda_nu = -5.
      {"const_sum_moves_within_a_side", entry::const_sum, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0,
       0, 0, 1}, {1, 0, -1, 0}, {1, -1, 1, -1}, {0, 0, 0, 0}, {10, 10, 10, 10}, {5, 5, 5, 5},
       10000, {4, 5, 6, 5}, 0, 0, 0, -5},
      // One variable per side: nothing may move (the first candidate pair is a variable
      // with itself). P = 6, M = 4: lambda_eq = -1, lambda_nu = -5.
      {"const_sum_never_moves_unequal_signs", entry::const_sum, {1, 0, 0, 1}, {1, -1}, {1, -1},
       {0, 0}, {10, 10}, {5, 5}, 10000, {5, 5}, 0, 0, -1, -5},
      // Free variables on the + side only (x1, x2 trade to 4, 6; g = 5, so
      // lambda_nu + lambda_eq = -5); x3 alone on the - side sits at 0 with g = -2, which
      // its bound accepts for lambda_nu - lambda_eq >= 2; that side takes 2.
      {"const_sum_one_side_without_free_variables", entry::const_sum,
       {1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, -1, -2}, {1, 1, -1}, {0, 0, 0}, {10, 10, 10},
       {5, 5, 0}, 10000, {4, 6, 0}, 0, 0, -3.5, -1.5},
      // No free variable: g = (-1, -2) at the lower bounds gives lambda_nu + lambda_eq = 1
      // and lambda_nu - lambda_eq = 2.
      {"const_sum_no_free_variable", entry::const_sum, {1, 0, 0, 1}, {-1, -2}, {1, -1}, {0, 0},
       {10, 10}, {0, 0}, 10000, {0, 0}, 0, 0, -0.5, 1.5},
  };
}

TEST(SmoSolve, TableOfSmallProblems) {
  for (const solve_case& t : solve_cases()) {
    SCOPED_TRACE(t.name);
    owned_problem p(t.H, t.c, t.A, t.l, t.u);
    std::vector<double> x = t.x0;
    smo_solver smo;
    smo.init(1e-10, 0.001, t.max_iteration);
    const int r = run(smo, t.kind, p.qp, x.data());
    EXPECT_EQ(r, t.result);
    for (std::size_t k = 0; k < x.size(); k++) {
      if (t.x_tolerance == 0)
        EXPECT_EQ(x[k], t.x[k]) << "x[" << k << "]";
      else
        EXPECT_NEAR(x[k], t.x[k], t.x_tolerance) << "x[" << k << "]";
    }
    EXPECT_NEAR(smo.get_lambda_eq(), t.lambda_eq, 1e-12);
    EXPECT_NEAR(smo.get_lambda_nu(), t.lambda_nu, 1e-12);
  }
}

TEST(SmoSolve, StepEndingNearABoundLandsOnIt) {
  struct placing_case {
    std::string name;
    std::vector<double> c, u, x0;
    std::vector<double> x;  // after the first pair step (partner 1, first index 0)
  };
  // H = I, A = (1, 1), l = 0. The pair optimum is x[0] = (S + c[1] - c[0]) / 2.
  const std::vector<placing_case> cases{
      // S = 2, c[0] - c[1] = 2 - 1e-10: x[0] = 5e-11 above its lower bound 0.
      {"lower", {2 - 1e-10, 0}, {10, 10}, {1, 1}, {0, 2 - 5e-11}},
      // S = 6, c[1] - c[0] = -1e-10: x[0] = 3 - 5e-11 below its upper bound 3.
      {"upper", {0, -1e-10}, {3, 10}, {2, 4}, {3, 3 + 5e-11}},
  };
  for (const placing_case& t : cases) {
    SCOPED_TRACE(t.name);
    owned_problem p({1, 0, 0, 1}, t.c, {1, 1}, {0, 0}, t.u);
    std::vector<double> x = t.x0;
    smo_solver smo;
    smo.bind(p.qp, x.data());
    EXPECT_EQ(smo.minimize_ij(1, 0), 1);
    EXPECT_EQ(x[0], t.x[0]);
    EXPECT_NEAR(x[1], t.x[1], 1e-14);

    // The whole solve ends on the same bound; later placings of x[0] may shift
    // x[1] by a fraction of is_zero more.
    x = t.x0;
    EXPECT_EQ(smo.smo_solve(p.qp, x.data()), 0);
    EXPECT_EQ(x[0], t.x[0]);
    EXPECT_NEAR(x[1], t.x[1], smo.get_is_zero());
  }
}

TEST(SmoSolve, SetMaxAllowedErrorIgnoresValuesThatAreNotPositive) {
  struct step {
    double value;
    double expected;
  };
  const std::vector<step> steps{{0.5, 0.5}, {0, 0.5}, {-1, 0.5}, {1e-6, 1e-6},
                                {std::numeric_limits<double>::quiet_NaN(), 1e-6}};
  smo_solver smo;
  EXPECT_EQ(smo.get_max_allowed_error(), 0.001);
  for (const step& s : steps) {
    smo.set_max_allowed_error(s.value);
    EXPECT_EQ(smo.get_max_allowed_error(), s.expected) << "after " << s.value;
  }
}

TEST(SmoSolve, ConstructionAndInitSetTheTolerances) {
  smo_solver smo;
  EXPECT_EQ(smo.get_is_zero(), 1e-10);
  EXPECT_EQ(smo.get_max_allowed_error(), 0.001);
  EXPECT_EQ(smo.get_max_iteration(), 10000);
  EXPECT_EQ(smo.get_lambda_eq(), 0.0);
  EXPECT_EQ(smo.get_lambda_nu(), 0.0);
  EXPECT_EQ(smo.get_grad_size(), 0);
  smo.init(1e-8, 0.01, 100);
  EXPECT_EQ(smo.get_is_zero(), 1e-8);
  EXPECT_EQ(smo.get_max_allowed_error(), 0.01);
  EXPECT_EQ(smo.get_max_iteration(), 100);
}

TEST(SmoSolve, GradientBufferIsReallocatedOnlyForAnotherSize) {
  owned_problem two({1, 0, 0, 1}, {1, -1}, {1, 1}, {0, 0}, {10, 10});
  owned_problem three({1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, -1, 0}, {1, 1, 1}, {0, 0, 0},
                      {10, 10, 10});
  smo_solver smo;
  std::vector<double> x{5, 5};
  smo.smo_solve(two.qp, x.data());
  const double* first = smo.get_grad();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(smo.get_grad_size(), 2);
  x = {5, 5};
  smo.smo_solve_single(two.qp, x.data());
  EXPECT_EQ(smo.get_grad(), first);
  x = {5, 5};
  smo.smo_solve_const_sum(two.qp, x.data());
  EXPECT_EQ(smo.get_grad(), first);
  std::vector<double> y{1, 2, 3};
  smo.smo_solve(three.qp, y.data());
  EXPECT_EQ(smo.get_grad_size(), 3);
  // The gradient left behind is H x + c at the returned point.
  for (int i = 0; i < 3; i++) EXPECT_NEAR(smo.get_grad()[i], y[i] + three.c[i], 1e-12);
}

TEST(SmoSolve, PairStepThatWouldRaiseTheObjectiveIsUndone) {
  // Concave along the pair (H = -I): the stationary point t = -1/2 is a maximum.
  owned_problem p({-1, 0, 0, -1}, {1, 0}, {1, 1}, {0, 0}, {10, 10});
  std::vector<double> x{5, 5};
  smo_solver smo;
  smo.bind(p.qp, x.data());
  EXPECT_EQ(smo.minimize_ij(1, 0), 0);
  EXPECT_EQ(x[0], 5.0);
  EXPECT_EQ(x[1], 5.0);
  EXPECT_EQ(smo.get_grad()[0], -4.0);
  EXPECT_EQ(smo.get_grad()[1], -5.0);
}

TEST(SmoSolve, PairStepMovesWithinTheIntervalAndUpdatesTheGradient) {
  struct pair_case {
    std::string name;
    std::vector<double> A, x0, x;
    int moved;
  };
  // H = I, c = (0, -4), l = 0, u = 3; partner x[1] moves by A[1] t, x[0] by -A[0] t.
  const std::vector<pair_case> cases{
      // Equal signs from (1, 1): g = (1, -3), slope = g[1] - g[0] = -4, q = 2, t = 2;
      // x[0] - t >= 0 limits t to 1.
      {"equal_signs_clipped", {1, 1}, {1, 1}, {0, 2}, 1},
      // Unequal signs, A = (-1, 1): both rise; slope = g[1] + g[0] = -2, q = 2, t = 1.
      {"unequal_signs_free", {-1, 1}, {1, 1}, {2, 2}, 1},
      // already at the pair optimum: no move.
      {"no_move", {-1, 1}, {2, 2}, {2, 2}, 0},
  };
  for (const pair_case& t : cases) {
    SCOPED_TRACE(t.name);
    owned_problem p({1, 0, 0, 1}, {0, -4}, t.A, {0, 0}, {3, 3});
    std::vector<double> x = t.x0;
    smo_solver smo;
    smo.bind(p.qp, x.data());
    EXPECT_EQ(smo.minimize_ij(1, 0), t.moved);
    EXPECT_EQ(x[0], t.x[0]);
    EXPECT_EQ(x[1], t.x[1]);
    EXPECT_EQ(smo.get_grad()[0], x[0]);
    EXPECT_EQ(smo.get_grad()[1], x[1] - 4);
  }
}

TEST(SmoSolve, PairStepNeverLeavesTheBox) {
  // The step runs to hi = u[1] - x[1] = 7.742 - 3.22, and 3.22 + (7.742 - 3.22)
  // rounds to 7.742000000000001. Placing brings it back for is_zero >= 0; with a
  // negative is_zero there is no placing, and the box must hold all the same.
  for (double is_zero : {1e-10, 0.0, -1.0}) {
    SCOPED_TRACE(is_zero);
    owned_problem p({1, 0, 0, 1}, {0, -100}, {1, 1}, {0, 0}, {20, 7.742});
    std::vector<double> x{10, 3.22};
    smo_solver smo;
    smo.init(is_zero, 0.001, 100);
    smo.bind(p.qp, x.data());
    EXPECT_EQ(smo.minimize_ij(1, 0), 1);
    EXPECT_EQ(x[1], 7.742);
    EXPECT_NEAR(x[0], 10 - (7.742 - 3.22), 1e-15);
  }
}

TEST(SmoSolve, PairOfAVariableWithItselfDoesNotMove) {
  owned_problem p({1, 0, 0, 1}, {1, -1}, {1, 1}, {0, 0}, {10, 10});
  std::vector<double> x{5, 5};
  smo_solver smo;
  smo.bind(p.qp, x.data());
  EXPECT_EQ(smo.minimize_ij(0, 0), 0);
  EXPECT_EQ(x[0], 5.0);
  EXPECT_EQ(smo.get_grad()[0], 6.0);
}

TEST(SmoSolve, SingleStepThatIsNotANumberIsUndone) {
  // H = 0 and e = 0: -e / Hii is not a number.
  owned_problem p({0}, {0}, {1}, {0}, {1});
  std::vector<double> x{0.5};
  smo_solver smo;
  smo.bind(p.qp, x.data());
  EXPECT_EQ(smo.minimize_i(0), 0);
  EXPECT_EQ(x[0], 0.5);
}

TEST(SmoSolve, NeverReportsSuccessWhileAViolationRemains) {
  // Each case leaves a violation the solver cannot remove; the result must not be 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct stuck_case {
    std::string name;
    entry kind;
    std::vector<double> H, c, A, l, u, x0;
  };
  const std::vector<stuck_case> cases{
      // Concave coordinate: the exact step is a maximum and is undone each time; g = 0.3.
      {"concave_single", entry::single, {-1}, {0.5}, {1}, {0}, {1}, {0.2}},
      // Not a number in the linear term.
      {"nan_single", entry::single, {1, 0, 0, 1}, {nan, 0}, {1, 1}, {0, 0}, {1, 1}, {0.5, 0.5}},
      {"nan_pair", entry::pair, {1, 0, 0, 1}, {nan, nan}, {1, 1}, {0, 0}, {1, 1}, {0.5, 0.5}},
      {"nan_const_sum", entry::const_sum, {1, 0, 0, 1}, {nan, nan}, {1, 1}, {0, 0}, {1, 1},
       {0.5, 0.5}},
  };
  for (const stuck_case& t : cases) {
    SCOPED_TRACE(t.name);
    owned_problem p(t.H, t.c, t.A, t.l, t.u);
    std::vector<double> x = t.x0;
    smo_solver smo;
    smo.init(1e-10, 0.001, 50);
    EXPECT_NE(run(smo, t.kind, p.qp, x.data()), 0);
    for (std::size_t k = 0; k < x.size(); k++) {
      EXPECT_GE(x[k], t.l[k]);
      EXPECT_LE(x[k], t.u[k]);
    }
  }
}

TEST(SmoSolve, SingleVariableUnderAConstraintIsPinned) {
  owned_problem p({2}, {-3}, {1}, {0}, {5});
  for (entry kind : {entry::pair, entry::const_sum}) {
    std::vector<double> x{1};
    smo_solver smo;
    EXPECT_EQ(run(smo, kind, p.qp, x.data()), 0);
    EXPECT_EQ(x[0], 1.0);
    // g = -1 on a free variable: the multipliers make it exactly optimal.
    EXPECT_EQ(-1 + smo.get_lambda_nu() + smo.get_lambda_eq(), 0.0);
  }
}

TEST(SmoSolve, EmptyOrUnreadableProblemIsLeftAlone) {
  smo_solver smo;
  quadratic_problem empty;
  EXPECT_EQ(smo.smo_solve(empty, nullptr), 0);
  quadratic_problem missing;
  missing.n = 2;
  double x[2] = {1, 2};
  EXPECT_EQ(smo.smo_solve(missing, x), 1);
  EXPECT_EQ(smo.smo_solve_single(missing, x), 1);
  EXPECT_EQ(smo.smo_solve_const_sum(missing, x), 1);
  EXPECT_EQ(x[0], 1.0);
  EXPECT_EQ(x[1], 2.0);
  EXPECT_EQ(smo.minimize_ij(0, 1), 0);
  EXPECT_EQ(smo.minimize_i(0), 0);
}

}  // namespace

}  // namespace marlin
