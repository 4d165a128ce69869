// The kernel_cache as the trainer uses it: rows, single values, row ranges
// and values against outside vectors through a shrink and a reactivation.
// Whatever store a value comes from, it must be calc of its pair to the bit.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel_test_support.h"

namespace marlin {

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
    const auto k = bound_copy(*read_kernel(c.kernel));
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
    // Rows asked for together: some in the slots, some filled only up to
    // an earlier active count, some new, one twice.
    const std::vector<int> together = {0, 2, 1, 9, 50, 51, 200, 2, active - 1};
    values.prepare_rows(together.data(), static_cast<int>(together.size()));
    for (const int i : together) {
      const double* row = values.get_row(i);
      if (rows_are_calc) expect_row(i, row, 0, active, "prepared row");
    }
    // Reactivation with every third example a support vector.
    std::vector<double> alphas(n, 0.0);
    for (int i = 0; i < n; i += 3) alphas[i] = 0.5;
    values.begin_reactivation(alphas.data());
    std::vector<double> out(n);
    for (int i = 0; i < n; i += 6) {
      values.row_values(*set, i, active, n, out.data());
      expect_row(i, out.data(), active, n, "reactivated");
    }
    // The others eight at a time, each from a column of its own.
    std::vector<std::vector<double>> batch(8, std::vector<double>(n));
    for (int i0 = 3; i0 < n; i0 += 6 * 8) {
      std::vector<int> is, firsts;
      std::vector<double*> outs;
      for (int i = i0; i < n && is.size() < 8; i += 6) {
        is.push_back(i);
        firsts.push_back(active - static_cast<int>(is.size()) * 3);
        outs.push_back(batch[is.size() - 1].data());
      }
      values.rows_values(*set, is.data(), static_cast<int>(is.size()), firsts.data(), n,
                         outs.data());
      for (std::size_t r = 0; r < is.size(); ++r)
        expect_row(is[r], outs[r], firsts[r], n, "reactivated together");
    }
    // Rows computed while shrunk are filled up when asked for together.
    const std::vector<int> shrunk_rows = {1, 6, 11, 16, 4};
    values.prepare_rows(shrunk_rows.data(), static_cast<int>(shrunk_rows.size()));
    for (const int i : shrunk_rows) {
      const double* row = values.get_row(i);
      if (rows_are_calc) expect_row(i, row, 0, n, "filled-up row");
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
  const auto k = bound_copy(*read_kernel("type radial\ngamma 0.5\n"));
  k->init(1, bound.get());
  for (int i = 0; i < 20; ++i) k->cache().get_row(i);
  std::vector<double> out(25);
  k->cache().row_values(*other, 22, 0, 25, out.data());
  for (int j = 0; j < 25; ++j)
    EXPECT_TRUE(same_bits(out[j], k->calc(other->get_example(22), other->get_example(j))));
}

}  // namespace

}  // namespace marlin
