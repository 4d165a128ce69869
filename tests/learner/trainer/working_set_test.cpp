#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "common/random.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "trainer/machine_scans_impl.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

namespace {

// Selection values and candidacy come from a table: every variable is on
// the positive side, so the selection value is -gradient. The scans use
// these formulas in place of the classifier's.
struct selection_probe : machine_scans<selection_probe, svm_pattern> {
  std::vector<double> values;
  std::vector<int> candidate;
  int feasible_at(int i, double* g, double* l) {
    *g = -values[i];
    *l = -1;
    return candidate[i];
  }
  int sign_at(int) const { return 1; }
};

// The program-wide generator's first draw after a reset, worked out from
// its recurrence rather than taken from the implementation.
int first_draw() {
  const std::uint32_t state = 1u * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 32767u);
}

struct selection_case {
  std::string name;
  std::vector<double> values;
  std::vector<int> candidate;
  int wanted;
  // Expected members of the two halves before the fill-up (as sets), and
  // whether the random fill-up is expected to complete the set.
  std::set<int> low, high;
  bool filled;
};

std::vector<int> fill_up(std::vector<int> members, int wanted, int n) {
  if (static_cast<int>(members.size()) >= wanted) return members;
  int i = static_cast<int>(static_cast<long long>(first_draw()) * n / 32768);
  while (static_cast<int>(members.size()) < std::min(wanted, n)) {
    if (std::find(members.begin(), members.end(), i) == members.end()) members.push_back(i);
    i = (i + 1) % n;
  }
  return members;
}

TEST(WorkingSetSelection, TwoHeapsTiesDeduplicationAndFillUp) {
  const std::vector<selection_case> cases = {
      // q1 = q2 = 2. Smallest: value 1 at 1, 2, 3 keeps the earlier 1, 2;
      // largest: value 9 at 4, 5, 6 keeps the later 5, 6.
      {"ties at the borders",
       {5, 1, 1, 1, 9, 9, 9, 3, 3, 3},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       4,
       {1, 2},
       {5, 6},
       false},
      // q1 = 2, q2 = 3; the 0.5 values are the three largest.
      {"odd size gives the larger half to the largest values",
       {0.1, 0.5, -3, 0.5, 0.2, 0.5, 0},
       {1, 1, 1, 1, 1, 1, 1},
       5,
       {2, 6},
       {1, 3, 5},
       false},
      {"non-candidates are passed over",
       {-9, 4, 3, 9, 2, 1},
       {0, 1, 1, 0, 1, 1},
       2,
       {5},
       {1},
       false},
  };
  for (const selection_case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.values.size());
    parameter_set p;
    p.working_set_size = c.wanted;
    selection_probe m;
    m.init(nullptr, p);
    m.values = c.values;
    m.candidate = c.candidate;
    m.state().examples_total = n;
    m.state().at_bound.assign(n, 0);
    m.state().working_set_size = c.wanted;
    m.state().working_set.assign(c.wanted, -1);
    m.state().heap_values.assign(c.wanted, 0);
    m.state().which_alpha.assign(c.wanted, 0);
    m.state().target_count = 0;
    marlin_random::reset();
    m.calculate_working_set();
    ASSERT_EQ(m.state().working_set_size, c.wanted);
    const int q1 = c.wanted / 2;
    std::set<int> low(m.state().working_set.begin(), m.state().working_set.begin() + q1);
    std::set<int> high(m.state().working_set.begin() + q1, m.state().working_set.begin() + c.wanted);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    for (int k = 0; k < c.wanted; ++k) EXPECT_EQ(m.state().which_alpha[k], 1);
  }
}

TEST(WorkingSetSelection, SharedCandidatesAreKeptOnceThenFilledAtRandom) {
  struct overlap_case {
    std::string name;
    std::vector<int> candidate;
    std::vector<int> kept;  // distinct candidates, in any order
  };
  const int n = 10, wanted = 6;
  const std::vector<overlap_case> cases = {
      {"fewer candidates than places", {0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, {1, 4, 7}},
      {"no candidate at all", std::vector<int>(n, 0), {}},
  };
  for (const overlap_case& c : cases) {
    SCOPED_TRACE(c.name);
    parameter_set p;
    p.working_set_size = wanted;
    selection_probe m;
    m.init(nullptr, p);
    m.values = {0.3, 0.1, 0.2, 0.9, 0.4, 0.8, 0.6, 0.7, 0.5, 0.0};
    m.candidate = c.candidate;
    m.state().examples_total = n;
    m.state().at_bound.assign(n, 0);
    m.state().working_set_size = wanted;
    m.state().working_set.assign(wanted, -1);
    m.state().heap_values.assign(wanted, 0);
    m.state().which_alpha.assign(wanted, 0);
    m.state().target_count = 0;
    marlin_random::reset();
    m.calculate_working_set();
    ASSERT_EQ(m.state().working_set_size, wanted);
    const int kept = static_cast<int>(c.kept.size());
    std::vector<int> head(m.state().working_set.begin(), m.state().working_set.begin() + kept);
    std::vector<int> expected_head = c.kept;
    std::sort(head.begin(), head.end());
    std::sort(expected_head.begin(), expected_head.end());
    EXPECT_EQ(head, expected_head);
    // The fill-up walks on from one random start, in index order.
    const std::vector<int> expected = fill_up(
        std::vector<int>(m.state().working_set.begin(), m.state().working_set.begin() + kept), wanted, n);
    EXPECT_EQ(std::vector<int>(m.state().working_set.begin(), m.state().working_set.begin() + wanted), expected);
  }
}

// After failed steps the set must be able to move its signed sum both ways:
// a set whose members all sit at their upper bound gets the variable with
// the smallest multiplier among those that can increase.
TEST(WorkingSetSelection, RescueAddsAVariableThatCanMoveTheMissingWay) {
  struct rescue_probe : machine_scans<rescue_probe, svm_pattern> {
    std::vector<double> lambdas;
    int feasible_at(int i, double* g, double* l) {
      *g = i == 0 || i == 1 ? -static_cast<double>(i) : 0;
      *l = -1;
      return i < 2;
    }
    double lambda_at(int i) const { return lambdas[i]; }
    int sign_at(int) const { return 1; }
  };
  parameter_set p;
  p.working_set_size = 3;
  rescue_probe m;
  // Members 0 and 1 sit at Cneg: neither can increase. Candidates that can:
  // 2 (lambda 0.5), 3 (lambda -2), 4 (lambda -2, later, loses the tie).
  std::vector<double> alphas = {1, 1, 0, 0, 0.5};
  m.state().all_alphas = alphas.data();
  m.lambdas = {-5, -5, 0.5, -2, -2};
  m.init(nullptr, p);
  m.state().Cneg = m.state().Cpos = 1;
  m.state().is_zero = 1e-10;
  m.state().examples_total = 5;
  m.state().at_bound.assign(5, 0);
  m.state().working_set_size = 3;
  m.state().working_set.assign(3, -1);
  m.state().heap_values.assign(3, 0);
  m.state().which_alpha.assign(3, 0);
  m.state().target_count = 1;
  marlin_random::reset();
  m.calculate_working_set();
  ASSERT_EQ(m.state().working_set_size, 3);
  std::set<int> members(m.state().working_set.begin(), m.state().working_set.end());
  EXPECT_EQ(members, (std::set<int>{0, 1, 3}));
}

// Examples carry x = position + 1, so their identity shows after swaps.
struct shrink_fixture {
  std::unique_ptr<example_set> set;
  bound_kernel k{kernel_dot()};
  parameter_set p;
  svm_pattern m;
  std::vector<double> sums;

  shrink_fixture(int n, int ws, const std::vector<int>& counters, int to_shrink) {
    std::vector<dense_row> rows;
    for (int i = 0; i < n; ++i) rows.push_back({{static_cast<double>(i + 1)}, 1});
    set = make_set(rows);
    for (int i = 0; i < n; ++i) set->set_alpha(i, 0.01 * (i + 1));
    k.init(1, set.get());
    p.verbosity = 4;
    m.init(&k, p);
    m.bind_set(set.get());
    m.state().examples_total = n;
    m.state().working_set_size = ws;
    m.state().shrink_const = 50;
    m.state().to_shrink = to_shrink;
    m.state().at_bound = counters;
    for (int i = 0; i < n; ++i) sums.push_back(10.0 * (i + 1));
    m.state().sum = sums;
  }
  std::vector<int> order() const {
    std::vector<int> ids;
    for (int i = 0; i < set->size(); ++i) ids.push_back(static_cast<int>(set->get_example(i).att[0].value));
    return ids;
  }
};

TEST(Shrink, ScanOrderThresholdAndLimit) {
  struct shrink_case {
    std::string name;
    int n, ws;
    std::vector<int> counters;
    int to_shrink;
    std::vector<int> order;  // identities (x values) afterwards
    int active;
    double sum_alpha;  // of the shrunk examples
    bool reset_to_shrink;
  };
  const std::vector<shrink_case> cases = {
      // 2 goes out, 6 moves into its place, then 3 (examined next) goes out.
      {"adjacent shrinkable pair", 6, 2, {0, 60, 60, 0, 0, 0}, 3, {1, 6, 5, 4, 3, 2}, 4,
       0.02 + 0.03, true},
      // 6 moves into position 0 and is not examined again in this pass.
      {"the moved example waits for the next pass", 6, 2, {60, 0, 0, 0, 0, 60}, 2,
       {6, 2, 3, 4, 5, 1}, 5, 0.01, true},
      {"stops at working_set_size", 6, 4, {60, 60, 60, 60, 60, 60}, 6, {6, 5, 3, 4, 2, 1}, 4,
       0.01 + 0.02, true},
      // floor(20 / 10) = 2 is not exceeded.
      {"threshold not passed", 20, 2, std::vector<int>(20, 60), 2,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 20, 0, false},
      {"working set as large as the problem", 4, 4, {60, 60, 0, 0}, 2, {1, 2, 3, 4}, 4, 0, false},
  };
  for (const shrink_case& c : cases) {
    SCOPED_TRACE(c.name);
    shrink_fixture f(c.n, c.ws, c.counters, c.to_shrink);
    console_capture out;
    f.m.shrink();
    EXPECT_EQ(f.order(), c.order);
    EXPECT_EQ(f.m.state().examples_total, c.active);
    EXPECT_NEAR(f.m.state().sum_alpha, c.sum_alpha, 1e-15);
    EXPECT_EQ(f.m.state().to_shrink, c.reset_to_shrink ? 0 : c.to_shrink);
    // Sums and counters follow their examples into the active positions.
    for (int i = 0; i < c.active; ++i) {
      EXPECT_EQ(f.m.state().sum[i], 10.0 * c.order[i]);
      EXPECT_EQ(f.m.state().at_bound[i], c.counters[c.order[i] - 1]);
    }
    // The cache serves the new order: K(i, j) = x_i x_j over the active part.
    const double* row = f.k.cache().get_row(0);
    for (int j = 0; j < c.active; ++j) EXPECT_EQ(row[j], 1.0 * c.order[0] * c.order[j]);
    const bool threshold_passed = c.to_shrink > c.n / 10;
    EXPECT_EQ(out.has_line("shrinked to " + std::to_string(c.active) + " variables"),
              threshold_passed);
  }
}

TEST(ResetShrinked, RebuildsTheSumsOfReactivatedVariables) {
  shrink_fixture f(6, 2, {0, 60, 60, 0, 0, 0}, 3);
  {
    console_capture out;
    f.m.shrink();
  }
  ASSERT_EQ(f.m.state().examples_total, 4);
  f.m.state().target_count = 7;
  f.m.reset_shrinked();
  EXPECT_EQ(f.m.state().examples_total, 6);
  EXPECT_EQ(f.m.state().target_count, 0);
  EXPECT_EQ(f.m.state().sum_alpha, 0);
  // Reactivated positions 4 and 5 hold examples 3 and 2: sum = x * sum_j a_j x_j.
  const std::vector<int> ids = f.order();
  double dot = 0;
  for (int i = 0; i < 6; ++i) dot += 0.01 * ids[i] * ids[i];
  EXPECT_NEAR(f.m.state().sum[4], ids[4] * dot, 1e-12);
  EXPECT_NEAR(f.m.state().sum[5], ids[5] * dot, 1e-12);
  EXPECT_EQ(f.m.state().at_bound[4], 0);
  EXPECT_EQ(f.m.state().at_bound[5], 0);
  // The active sums are kept as they were.
  EXPECT_EQ(f.m.state().sum[1], 60);
}

}  // namespace

}  // namespace marlin
