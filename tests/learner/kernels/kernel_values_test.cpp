// The kernel_cache as the trainer uses it: rows, single values, row ranges
// and values against outside vectors through a shrink and a reactivation.
// Whatever store a value comes from, it must be calc of its pair to the bit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel_test_support.h"

namespace {

using kernel_testing::make_sparse_set;
using kernel_testing::owned_example;
using kernel_testing::read_kernel;
using kernel_testing::same_bits;
using kernel_testing::sparse;

// n examples in three dimensions, every one distinct, some sparse.
std::vector<sparse> varied_rows(int n) {
  std::vector<sparse> rows;
  for (int i = 0; i < n; ++i) {
    sparse r;
    if (i % 3 != 0) r.push_back({0, 0.01 * i - 0.7});
    r.push_back({1, 1.0 / (i + 1)});
    if (i % 4 != 1) r.push_back({2, 0.3 * ((i * 7) % 11) - 1.2});
    rows.push_back(r);
  }
  return rows;
}

struct values_case {
  std::string kernel;
  // The row budget holds the whole matrix, the memo only part of the
  // examples, so that rows filled up after shrinking take part.
  int megabytes;
};

TEST(KernelValues, EveryStoreServesTheValuesOfCalc) {
  const int n = 300;
  const std::vector<values_case> cases = {
      {"type radial\ngamma 0.37\n", 1},         {"type polynomial\ndegree 2\n", 1},
      {"type lin_dot\na 0.5\nb 0.25\n", 1},     {"type radial\ngamma 0.37\n", 0},
      {"type anova\ngamma 0.5\ndegree 2\n", 1}, {"type regularized\n@kernel\ntype dot\n", 1},
  };
  for (const values_case& c : cases) {
    SCOPED_TRACE(c.kernel + " " + std::to_string(c.megabytes) + " MB");
    auto set = make_sparse_set(varied_rows(n), 3);
    std::unique_ptr<kernel> k = read_kernel(c.kernel);
    k->init(c.megabytes, set.get());
    kernel_cache& values = k->cache();
    const auto expect_row = [&](int i, const double* row, int from, int to, const char* what) {
      for (int j = from; j < to; ++j) {
        const double want = k->calc(set->get_example(i), set->get_example(j));
        ASSERT_TRUE(same_bits(row[j], want)) << what << " K(" << i << ", " << j << ")";
      }
    };
    // The regularized kernel's rows are not calc (its diagonal is exactly
    // 1); its values come from calc through the other look-ups.
    const bool rows_are_calc = c.kernel.find("regularized") == std::string::npos;
    for (int i = 0; i < n; i += 7) {
      const double* row = values.get_row(i);
      if (rows_are_calc) expect_row(i, row, 0, n, "row");
    }
    // Shrink the last 40 as the trainer does: move to the end, deactivate.
    const int active = n - 40;
    for (int i = 0; i < 40; ++i) {
      set->swap(3 * i, n - 1 - i);
      values.swap(3 * i, n - 1 - i);
    }
    values.deactivate(active, n);
    for (int i = 1; i < active; i += 5) {
      const double* row = values.get_row(i);
      if (rows_are_calc) expect_row(i, row, 0, active, "shrunk row");
    }
    // Reactivation with every third example a support vector.
    std::vector<double> alphas(n, 0.0);
    for (int i = 0; i < n; i += 3) alphas[i] = 0.5;
    values.begin_reactivation(alphas.data());
    std::vector<double> out(n);
    for (int i = 0; i < n; i += 3) {
      values.row_values(*set, i, active, n, out.data());
      expect_row(i, out.data(), active, n, "reactivated");
    }
    values.end_reactivation();
    // The statistics: whole rows of the support vectors, single values.
    for (int i = 0; i < n; i += 3) {
      values.row_values(*set, i, 0, n, out.data());
      expect_row(i, out.data(), 0, n, "statistics");
      ASSERT_TRUE(same_bits(values.value(i, i), k->calc(set->get_example(i), set->get_example(i))));
    }
    // An outside vector against the support vectors, twice (the memo may
    // know it the second time).
    owned_example x({{0, 0.2}, {2, -0.4}});
    std::vector<int> js;
    for (int j = 0; j < n; j += 3) js.push_back(j);
    for (int round = 0; round < 2; ++round) {
      std::fill(out.begin(), out.end(), -1.0);
      values.values_against(*set, x.ex, js, out.data());
      for (const int j : js)
        ASSERT_TRUE(same_bits(out[j], k->calc(set->get_example(j), x.ex))) << "against " << j;
    }
  }
}

// A set the cache is not bound to is served by calc alone.
TEST(KernelValues, AnotherSetIsComputedNotLookedUp) {
  auto bound = make_sparse_set(varied_rows(20), 3);
  auto other = make_sparse_set(varied_rows(25), 3);
  std::unique_ptr<kernel> k = read_kernel("type radial\ngamma 0.5\n");
  k->init(1, bound.get());
  for (int i = 0; i < 20; ++i) k->cache().get_row(i);
  std::vector<double> out(25);
  k->cache().row_values(*other, 22, 0, 25, out.data());
  for (int j = 0; j < 25; ++j)
    EXPECT_TRUE(same_bits(out[j], k->calc(other->get_example(22), other->get_example(j))));
}

}  // namespace
