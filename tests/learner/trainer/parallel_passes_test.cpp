#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/random.h"
#include "common/thread_pool.h"
#include "kernels/bound_kernel.h"
#include "trainer/machine_scans_impl.h"
#include "trainer/svm_nu_regression.h"
#include "trainer_test_support.h"

namespace marlin {

using namespace trainer_testing;

// The passes over the variables cut into blocks for threads must give what
// one thread gives, bit for bit. The machines here get blocks of a few
// variables (set_threads' block size), so that small problems have many
// block borders.

namespace {

constexpr int pool_threads = 4;
constexpr int small_blocks = 8;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Selection values, lambdas and candidacy from tables; every variable is on
// the positive side, so the selection value is -gradient.
struct table_probe : machine_scans<table_probe, svm_pattern> {
  std::vector<double> values, lambdas;
  int feasible_at(int i, double* g, double* l) {
    *g = -values[i];
    *l = lambdas[i];
    return 1;
  }
  double lambda_at(int i) const { return lambdas[i]; }
  int sign_at(int) const { return 1; }
  using machine_scans::reached_precision;
  using machine_scans::rescue_candidate;
};

void stage(table_probe& m, parameter_set& p, const std::vector<double>& values, int wanted,
           std::vector<double>& alphas) {
  const int n = static_cast<int>(values.size());
  p.working_set_size = wanted;
  m.init(nullptr, p);
  m.values = values;
  m.lambdas = values;
  alphas.assign(n, 0.5);
  m.state().all_alphas = alphas.data();
  m.state().Cneg = m.state().Cpos = 1;
  m.state().is_zero = 1e-10;
  m.state().examples_total = n;
  m.state().working_set_size = wanted;
  m.state().working_set.assign(wanted, -1);
  m.state().heap_values.assign(wanted, 0);
  m.state().which_alpha.assign(wanted, 0);
  m.state().at_bound.assign(n, 0);
  m.state().target_count = 0;
}

struct value_case {
  std::string name;
  std::vector<double> values;
};

// Equal values across the borders of blocks of 8, runs that every block
// takes in full, and a NaN: the working set, in its order, and its values
// as one thread chooses them.
std::vector<value_case> tie_cases() {
  const int n = 64;
  std::vector<value_case> cases(7);
  cases[0].name = "all equal";
  cases[0].values.assign(n, 0.25);
  cases[1].name = "falling: every block keeps all it sees";
  cases[2].name = "rising";
  cases[3].name = "equal runs straddling the borders";
  cases[4].name = "signed zeros";
  cases[5].name = "a NaN among few values";
  cases[6].name = "falling, a NaN opening a block";
  lcg r(17);
  for (int i = 0; i < n; ++i) {
    cases[1].values.push_back(-i);
    cases[2].values.push_back(i);
    cases[3].values.push_back(((i + 3) / 6) % 3 == 0 ? 1.0 : ((i + 3) / 6) % 3 == 1 ? -1.0 : 0.5);
    cases[4].values.push_back(i % 3 == 0 ? 0.0 : i % 3 == 1 ? -0.0 : (i % 2 ? 1.0 : -1.0));
    cases[5].values.push_back(static_cast<int>(r.next() * 4) - 1.5);
  }
  cases[5].values[21] = std::numeric_limits<double>::quiet_NaN();
  // A block's own heaps would take the NaN first and then nothing more.
  cases[6].values = cases[1].values;
  cases[6].values[16] = std::numeric_limits<double>::quiet_NaN();
  return cases;
}

TEST(ParallelPasses, SelectionInBlocksBreaksTiesAsOneThread) {
  thread_pool pool(pool_threads);
  for (const value_case& c : tie_cases()) {
    for (int wanted : {4, 7, 10}) {
      SCOPED_TRACE(c.name + ", " + std::to_string(wanted) + " places");
      parameter_set p1, p2;
      std::vector<double> a1, a2;
      table_probe one, blocks;
      stage(one, p1, c.values, wanted, a1);
      stage(blocks, p2, c.values, wanted, a2);
      blocks.set_threads(&pool, small_blocks);
      marlin_random::reset();
      one.calculate_working_set();
      marlin_random::reset();
      blocks.calculate_working_set();
      ASSERT_EQ(blocks.state().working_set_size, one.state().working_set_size);
      EXPECT_EQ(blocks.state().working_set, one.state().working_set);
      for (int k = 0; k < wanted; ++k)
        EXPECT_TRUE(same_bits(blocks.state().heap_values[k], one.state().heap_values[k])) << k;
    }
  }
}

// The first of equal least lambdas wins, and the precision of a run whose
// lowest lambda is a zero of either sign is +0, wherever the borders fall.
TEST(ParallelPasses, LeastLambdaInBlocksIsTheFirstOne) {
  thread_pool pool(pool_threads);
  for (const value_case& c : tie_cases()) {
    SCOPED_TRACE(c.name);
    parameter_set p1, p2;
    std::vector<double> a1, a2;
    table_probe one, blocks;
    stage(one, p1, c.values, 4, a1);
    stage(blocks, p2, c.values, 4, a2);
    blocks.set_threads(&pool, small_blocks);
    EXPECT_TRUE(same_bits(blocks.reached_precision(), one.reached_precision()));
    EXPECT_EQ(blocks.rescue_candidate(true), one.rescue_candidate(true));
    EXPECT_EQ(blocks.rescue_candidate(false), one.rescue_candidate(false));
  }
  // By hand: lambda -2 at 7, 8 and 40 (7 ends the first block of 8).
  std::vector<double> values(64, 1.0);
  values[7] = values[8] = values[40] = -2;
  parameter_set p;
  std::vector<double> alphas;
  table_probe m;
  stage(m, p, values, 4, alphas);
  m.set_threads(&pool, small_blocks);
  EXPECT_EQ(m.rescue_candidate(true), 7);
  EXPECT_EQ(m.reached_precision(), 2.0);
}

// A whole training of each machine on a shipped set: the console lines (the
// time table aside), every multiplier and the bias. Shrinking and the
// reactivation happen on the way, the statistics at the end.
template <class Machine>
void check_training(const char* data, void (*adjust)(parameter_set&)) {
  std::string text[2];
  std::vector<double> alphas[2];
  double b[2] = {0, 0};
  thread_pool pool(pool_threads);
  for (int run = 0; run < 2; ++run) {
    input_file f(data_file(data));
    ASSERT_EQ(f.sets.size(), 1u);
    example_set& set = *f.sets[0];
    parameter_set& p = f.parameters;
    adjust(p);
    p.verbosity = 2;
    if (p.scale) set.scale(p.scale_y);
    bound_kernel k(*f.the_kernel);
    k.init(p.kernel_cache, &set);
    marlin_random::reset();
    Machine m;
    m.init(&k, p);
    if (run == 1) m.set_threads(&pool, 16);
    console_capture out;
    m.train(&set);
    text[run] = out.text().substr(0, out.text().find("Time for learning"));
    for (int i = 0; i < set.size(); ++i) alphas[run].push_back(set.get_alpha(i));
    b[run] = set.get_b();
  }
  EXPECT_NE(text[0].find("*** Convergence"), std::string::npos);
  EXPECT_NE(text[0].find("Checking convergence for all variables"), std::string::npos);
  EXPECT_EQ(text[1], text[0]);
  ASSERT_EQ(alphas[1].size(), alphas[0].size());
  for (std::size_t i = 0; i < alphas[0].size(); ++i)
    ASSERT_TRUE(same_bits(alphas[1][i], alphas[0][i])) << i;
  EXPECT_TRUE(same_bits(b[1], b[0]));
}

void as_read(parameter_set&) {}
void nu_regression(parameter_set& p) {
  p.is_nu = 1;
  p.nu = 0.5;
}
void quadratic_loss(parameter_set& p) { p.quadraticLoss_pos = p.quadraticLoss_neg = 1; }

TEST(ParallelPasses, ClassifierTrainsInBlocksAsOnOneThread) {
  check_training<svm_pattern>("breast_cancer.train", as_read);
}
TEST(ParallelPasses, RegressionTrainsInBlocksAsOnOneThread) {
  check_training<svm_regression>("boston.train", as_read);
}
TEST(ParallelPasses, QuadraticLossTrainsInBlocksAsOnOneThread) {
  check_training<svm_regression>("boston.train", quadratic_loss);
}
TEST(ParallelPasses, NuRegressionTrainsInBlocksAsOnOneThread) {
  check_training<svm_nu_regression>("boston.train", nu_regression);
}

}  // namespace

}  // namespace marlin
