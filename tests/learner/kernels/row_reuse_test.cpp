// Kernel values taken from other rows or computed four at a time must be
// the very doubles calc gives: training results are defined by them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/kernel_radial.h"
#include "kernels/sparse_walk.h"

namespace marlin {

namespace {

using kernel_testing::make_sparse_set;
using kernel_testing::owned_example;
using kernel_testing::read_kernel;
using kernel_testing::same_bits;
using kernel_testing::sparse;

// Straight sum of (x_k - y_k)^2 over the union of indices, ascending.
double reference_distance2(const sparse& x, const sparse& y, int dim) {
  const std::vector<double> a = kernel_testing::to_dense(x, dim);
  const std::vector<double> b = kernel_testing::to_dense(y, dim);
  std::vector<bool> present(dim, false);
  for (const auto& [i, v] : x) present[i] = true;
  for (const auto& [i, v] : y) present[i] = true;
  double s = 0.0;
  for (int k = 0; k < dim; ++k) {
    if (!present[k]) continue;
    const double d = a[k] - b[k];
    s += d * d;
  }
  return s;
}

struct four_case {
  std::string name;
  sparse x;
  std::vector<sparse> y;  // four examples
};

TEST(DistanceFour, EachLaneIsTheDistanceOfItsPair) {
  const std::vector<four_case> cases = {
      {"dense, same indices",
       {{0, 1.5}, {1, -2.25}, {2, 0.1}, {3, 7.0}, {4, 1e-3}},
       {{{0, 0.3}, {1, 0.7}, {2, -0.1}, {3, 6.5}, {4, 2.0}},
        {{0, 1.5}, {1, -2.25}, {2, 0.1}, {3, 7.0}, {4, 1e-3}},
        {{0, -9.0}, {1, 1e10}, {2, 3.3}, {3, 0.0}, {4, -1e-7}},
        {{0, 0.1}, {1, 0.2}, {2, 0.3}, {3, 0.4}, {4, 0.5}}}},
      {"one example with other indices",
       {{0, 1.0}, {2, 2.0}, {5, 3.0}},
       {{{0, 0.5}, {2, 1.0}, {5, 4.0}},
        {{0, 0.5}, {3, 1.0}, {5, 4.0}},
        {{0, 0.25}, {2, -1.0}, {5, 0.0}},
        {{1, 2.0}, {2, 1.0}, {4, 4.0}}}},
      {"different lengths",
       {{0, 1.0}, {1, 2.0}},
       {{{0, 1.0}}, {{0, 1.0}, {1, 2.0}, {2, 3.0}}, {}, {{0, -1.0}, {1, -2.0}}}},
      {"empty first example", {}, {{{0, 1.0}}, {}, {{3, 2.0}}, {{0, 0.5}, {4, 0.5}}}},
  };
  for (const four_case& c : cases) {
    SCOPED_TRACE(c.name);
    owned_example x(c.x);
    std::vector<std::unique_ptr<owned_example>> ys;
    for (const sparse& v : c.y) ys.push_back(std::make_unique<owned_example>(v));
    const svm_example* const y[4] = {&ys[0]->ex, &ys[1]->ex, &ys[2]->ex, &ys[3]->ex};
    double out[4];
    distance2_four(x.ex, y, out);
    for (int m = 0; m < 4; ++m) {
      EXPECT_TRUE(same_bits(out[m], reference_distance2(c.x, c.y[m], 6)))
          << "lane " << m << ": " << out[m];
      EXPECT_TRUE(same_bits(out[m], distance2(x.ex, *y[m])));
      // The radial kernel's values stand in for their mirrors on this.
      EXPECT_TRUE(same_bits(distance2(*y[m], x.ex), distance2(x.ex, *y[m])));
    }
  }
}

// Rows requested in an order that lets later rows copy entries from the
// cached ones; every entry must still be calc of its pair, bit for bit.
// Short examples have their missing values computed, long ones (128
// attributes and more) read them from the rows of the others: both ways.
TEST(RowReuse, CachedRowsGiveTheValuesOfCalc) {
  const std::vector<sparse> short_rows = {
      {{0, 0.5}, {1, -1.0}, {2, 2.0}},
      {{0, 1.5}, {1, 0.25}, {2, -0.75}},
      {{0, -0.3}, {2, 1.1}},
      {{1, 3.0}},
      {{0, 0.9}, {1, 0.8}, {2, 0.7}},
      {{0, -2.0}, {1, 0.1}, {2, 0.3}},
      {{0, 0.01}, {1, 0.02}, {2, 0.03}},
      {},
      {{0, 1.0}, {1, 1.0}, {2, 1.0}},
  };
  const std::vector<std::string> kernels = {"type radial\ngamma 0.37\n", "type dot\n",
                                            "type polynomial\ndegree 3\n",
                                            "type lin_dot\na 0.5\nb 0.25\n"};
  std::vector<sparse> long_rows = short_rows;
  for (std::size_t r = 0; r < long_rows.size(); ++r)
    for (int a = 3; a < 140; ++a)
      long_rows[r].push_back({a, 0.01 * static_cast<double>((a * 7 + r * 3) % 11)});
  for (const auto& [rows, dim] : {std::pair{short_rows, 3}, std::pair{long_rows, 140}})
    for (const std::string& text : kernels) {
      SCOPED_TRACE(text + " dim " + std::to_string(dim));
      auto set = make_sparse_set(rows, dim);
      const auto k = bound_copy(*read_kernel(text));
      k->init(1, set.get());
      const int n = set->size();
      for (const int i : {3, 0, 8, 5, 1, 7, 2, 6, 4}) {
        const double* row = k->cache().get_row(i);
        for (int j = 0; j < n; ++j) {
          const double expected = k->calc(set->get_example(i), set->get_example(j));
          EXPECT_TRUE(same_bits(row[j], expected)) << "K(" << i << ", " << j << ")";
        }
      }
      // After an exchange the copies must follow the examples.
      set->swap(1, 6);
      k->swap(1, 6);
      const double* row = k->cache().get_row(4);
      for (int j = 0; j < n; ++j)
        EXPECT_TRUE(same_bits(row[j], k->calc(set->get_example(4), set->get_example(j))));
    }
}

// Every entry of every row, and calculate_K, against calc.
void expect_rows_are_calc(bound_kernel& k, example_set& set) {
  const int n = set.size();
  for (int i = n - 1; i >= 0; --i) {
    const double* row = k.cache().get_row(i);
    for (int j = 0; j < n; ++j) {
      const double expected = k.calc(set.get_example(i), set.get_example(j));
      EXPECT_TRUE(same_bits(row[j], expected)) << "K(" << i << ", " << j << ")";
      EXPECT_TRUE(same_bits(k.calculate_K(i, j), expected))
          << "calculate_K(" << i << ", " << j << ")";
    }
  }
}

// A kernel bound to one set and then to another that holds some of the
// same examples (in another order), one of them slightly changed, and one
// with the same values at other indices: values known from the first set
// may only serve the pairs of identical vectors.
TEST(KernelMemo, ServesOnlyIdenticalVectorsAcrossSets) {
  const std::vector<sparse> first = {
      {{0, 0.5}, {1, -1.0}, {2, 2.0}},
      {{0, 1.5}, {1, 0.25}, {2, -0.75}},
      {{0, -0.3}, {2, 1.1}},
      {{0, 0.9}, {1, 0.8}, {2, 0.7}},
      {{1, 3.0}},
  };
  const std::vector<sparse> second = {
      {{0, 0.9}, {1, 0.8}, {2, 0.7}},
      {{0, 0.5}, {1, -1.0}, {2, 2.0000000000000004}},  // one bit away from first[0]
      {{0, -0.3}, {2, 1.1}},
      {{2, 3.0}},  // first[4]'s value at another index
      {{0, 1.5}, {1, 0.25}, {2, -0.75}},
  };
  for (const std::string& text :
       {std::string("type radial\ngamma 0.37\n"), std::string("type polynomial\ndegree 2\n")}) {
    SCOPED_TRACE(text);
    const auto k = bound_copy(*read_kernel(text));
    auto a = make_sparse_set(first, 3);
    k->init(1, a.get());
    expect_rows_are_calc(*k, *a);
    auto b = make_sparse_set(second, 3);
    k->init(1, b.get());
    expect_rows_are_calc(*k, *b);
    // Exchanges keep the values with their examples.
    b->swap(0, 3);
    k->swap(0, 3);
    k->init(1, b.get());
    expect_rows_are_calc(*k, *b);
  }
}

TEST(KernelMemo, FollowsAChangeOfTheParameters) {
  const std::vector<sparse> rows = {{{0, 0.5}, {1, -1.0}}, {{0, 1.5}, {1, 0.25}}, {{1, 2.0}}};
  const auto k = bound_copy(*read_kernel("type radial\ngamma 0.5\n"));
  // The bound kernel's own copy, changed under it: the store must notice.
  auto& radial = const_cast<kernel_radial&>(dynamic_cast<const kernel_radial&>(k->formula()));
  auto set = make_sparse_set(rows, 2);
  k->init(0, set.get());  // one row: every other row is computed again
  expect_rows_are_calc(*k, *set);
  radial.gamma = 2.0;
  expect_rows_are_calc(*k, *set);
  k->init(0, set.get());
  expect_rows_are_calc(*k, *set);
}

}  // namespace

}  // namespace marlin
