// Rows and values computed in blocks on several threads are calc's doubles,
// the same for every thread count: rows asked for together, single rows,
// stretches of rows and values against outside vectors.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "common/thread_pool.h"
#include "kernel_test_support.h"

namespace marlin {

namespace {

using kernel_testing::make_sparse_set;
using kernel_testing::owned_example;
using kernel_testing::read_kernel;
using kernel_testing::same_bits;
using kernel_testing::sparse;
using marlin_testing::lcg;

constexpr int dim = 6;
// Enough examples that a single row is split into blocks too.
constexpr int n = 8333;

// The fixed seed gives the same examples on every run. An attribute is kept when a first draw is
// below 0.9, and only then is a second draw made for its value, so 0.75 becomes 2 * 0.75 - 1 =
// 0.5. Indices are pushed in ascending order.
std::vector<sparse> random_rows(std::uint64_t seed) {
  lcg r(seed);
  std::vector<sparse> rows(n);
  for (sparse& row : rows)
    for (int k = 0; k < dim; ++k)
      if (r.next() < 0.9) row.push_back({k, 2 * r.next() - 1});
  return rows;
}

class KernelThreads : public ::testing::TestWithParam<const char*> {};

TEST_P(KernelThreads, EveryThreadCountGivesCalcValues) {
  const auto set = make_sparse_set(random_rows(5), dim);
  const owned_example outside(sparse{{0, 0.25}, {3, -0.5}, {5, 1.0}});
  for (const int threads : {1, 2, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    thread_pool pool(threads);
    const auto k = bound_copy(*read_kernel(GetParam()));
    k->cache().set_pool(&pool);
    k->init(8, set.get());
    const auto expect_row = [&](const svm_example& x, const double* row, int from, int to,
                                const char* what) {
      for (int j = from; j < to; ++j)
        ASSERT_TRUE(same_bits(row[j], k->calc(x, set->get_example(j))))
            << what << ", column " << j;
    };
    // Eight rows together, then single rows.
    const int together[] = {3, 100, 2000, 4001, 4002, 6000, 8000, 8332};
    k->cache().prepare_rows(together, 8);
    for (const int i : together) {
      const double* row = k->cache().get_row(i);
      ASSERT_NE(row, nullptr);
      expect_row(set->get_example(i), row, 0, n, "rows prepared together");
    }
    for (const int i : {17, 5555}) {
      const double* row = k->cache().get_row(i);
      ASSERT_NE(row, nullptr);
      expect_row(set->get_example(i), row, 0, n, "single row");
    }
    // Stretches of rows, each from its own first column.
    const int is[] = {1, 2, 40, 41, 42, 43, 7000, 7001, 7002};
    const int from[] = {0, 13, 500, 501, 4096, 8000, 9, 8333, 2};
    std::vector<std::vector<double>> out(9, std::vector<double>(n, -7.0));
    std::vector<double*> outs;
    for (auto& o : out) outs.push_back(o.data());
    k->cache().rows_values(*set, is, 9, from, n, outs.data());
    for (int r = 0; r < 9; ++r) expect_row(set->get_example(is[r]), outs[r], from[r], n, "stretch");
    // Values against a vector from outside (as predictions ask for them).
    std::vector<int> js(n);
    std::iota(js.begin(), js.end(), 0);
    std::vector<double> against(n);
    k->cache().values_against(*set, outside.ex, js, against.data());
    for (int j = 0; j < n; ++j) {
      const double want = k->has_symmetric_values() ? k->calc(outside.ex, set->get_example(j))
                                                    : k->calc(set->get_example(j), outside.ex);
      ASSERT_TRUE(same_bits(against[j], want)) << "outside vector, column " << j;
    }
  }
}

// Each string is a whole kernel definition for read_kernel; seven kernels at three thread counts
// make 21 passes. The regularized case wraps radial, which gives exp(0) = 1 for a vector with
// itself.
INSTANTIATE_TEST_SUITE_P(Kernels, KernelThreads,
                         ::testing::Values("type radial\ngamma 0.37\n", "type dot\n",
                                           "type lin_dot\na 0.5\nb 0.25\n",
                                           "type polynomial\ndegree 3\n", "type anova\ngamma 0.2\ndegree 2\n",
                                           "type regularized\n@kernel\ntype radial\ngamma 0.5\n",
                                           "type aggregation\nnumber_parts 2\nrange 1 3\nrange 4 6\n"
                                           "@kernel\ntype radial\ngamma 0.1\n@kernel\ntype dot\n"));

}  // namespace

}  // namespace marlin
