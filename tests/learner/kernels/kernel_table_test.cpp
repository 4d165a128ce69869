// A kernel that reads its values from a table of its formula's: every
// value it gives, by every path of the store, is the formula's to the bit,
// whether the examples are the table's own, copies of them in another set
// and order, exchanged while bound, or vectors the table does not hold.

#include "kernels/kernel_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/thread_pool.h"
#include "kernel_test_support.h"
#include "kernels/value_table.h"

namespace marlin {

namespace {

using kernel_testing::make_sparse_set;
using kernel_testing::owned_example;
using kernel_testing::read_kernel;
using kernel_testing::same_bits;
using kernel_testing::sparse;
using marlin_testing::lcg;

// Sparse rows with an empty example and a duplicate among them.
std::vector<sparse> table_rows(int n, int dim) {
  lcg r(41);
  std::vector<sparse> rows(static_cast<std::size_t>(n));
  for (sparse& row : rows)
    for (int k = 0; k < dim; ++k)
      if (r.next() < 0.7) row.push_back({k, 2 * r.next() - 1});
  rows[3].clear();
  rows[n - 1] = rows[5];
  return rows;
}

// The rows of `rows` picked by `order`: a fold's copy, in its own order.
std::vector<sparse> picked(const std::vector<sparse>& rows, const std::vector<int>& order) {
  std::vector<sparse> out;
  for (const int i : order) out.push_back(rows[static_cast<std::size_t>(i)]);
  return out;
}

struct table_case {
  std::string name;
  std::string definition;
  int threads;
};

class KernelTable : public testing::TestWithParam<table_case> {};

TEST_P(KernelTable, EveryValueIsTheFormulasToTheBit) {
  constexpr int n = 120, dim = 6;
  const std::vector<sparse> rows = table_rows(n, dim);
  const auto whole = make_sparse_set(rows, dim);
  const auto formula = read_kernel(GetParam().definition);
  formula->set_dimension(dim);
  thread_pool pool(GetParam().threads);
  const auto table = std::make_shared<value_table>(*formula, *whole);
  table->fill(&pool);

  // A fold: every third example left out, the rest in reverse order.
  std::vector<int> order;
  for (int i = n - 1; i >= 0; --i)
    if (i % 3 != 0) order.push_back(i);
  const auto fold = make_sparse_set(picked(rows, order), dim);
  bound_kernel k(kernel_table(*formula, table));
  k.init(1, fold.get());
  for (int i = 0; i + 7 < fold->size(); i += 9) {
    fold->swap(i, i + 7);
    k.swap(i, i + 7);
  }
  const auto expected = [&](const svm_example& x, const svm_example& y) {
    return formula->calc(x, y);
  };
  const int m = fold->size();
  for (int i = 0; i < m; i += 5) {
    const double* row = k.cache().get_row(i);
    ASSERT_NE(row, nullptr);
    for (int j = 0; j < m; ++j)
      ASSERT_TRUE(same_bits(row[j], expected(fold->get_example(i), fold->get_example(j))))
          << "row " << i << ", column " << j;
  }
  // Rows against the set for several examples at once, and single values.
  const std::vector<int> is = {0, 11, 12, m - 1};
  std::vector<std::vector<double>> outs(is.size(), std::vector<double>(m));
  std::vector<double*> out_rows;
  for (auto& o : outs) out_rows.push_back(o.data());
  const std::vector<int> from(is.size(), 0);
  k.cache().rows_values(*fold, is.data(), static_cast<int>(is.size()), from.data(), m,
                        out_rows.data());
  for (std::size_t r = 0; r < is.size(); ++r)
    for (int j = 0; j < m; ++j) {
      ASSERT_TRUE(same_bits(outs[r][j], expected(fold->get_example(is[r]), fold->get_example(j))));
      ASSERT_TRUE(same_bits(k.cache().value(is[r], j),
                            expected(fold->get_example(is[r]), fold->get_example(j))));
    }
  // Vectors of another set (a left-out example, a copy of a kept one) and
  // one the table does not hold.
  const auto others = make_sparse_set(picked(rows, {0, 3, order[4]}), dim);
  owned_example foreign(sparse{{1, 0.25}, {4, -2.0}});
  std::vector<svm_example> xs = {others->get_example(0), others->get_example(1),
                                 others->get_example(2), foreign.ex};
  std::vector<int> js;
  for (int j = 0; j < m; ++j) js.push_back(j);
  for (const svm_example& x : xs) {
    std::vector<double> out(m);
    k.cache().values_against(*fold, x, js, out.data());
    for (int j = 0; j < m; ++j) ASSERT_TRUE(same_bits(out[j], expected(fold->get_example(j), x)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, KernelTable,
    testing::Values(table_case{"radial", "type radial\ngamma 0.7\n", 1},
                    table_case{"radial_threads", "type radial\ngamma 0.7\n", 4},
                    table_case{"anova", "type anova\ngamma 0.3\ndegree 2\n", 1}),
    [](const testing::TestParamInfo<table_case>& info) { return info.param.name; });

TEST(ValueTable, FindsAnExampleByEveryBitOfItsContents) {
  const std::vector<sparse> rows = {{{0, 1.0}, {2, 0.5}}, {}, {{0, 1.0}, {2, 0.0}}, {{1, 0.5}}};
  const auto set = make_sparse_set(rows, 3);
  const auto formula = read_kernel("type radial\ngamma 1\n");
  value_table table(*formula, *set);
  table.fill(nullptr);
  struct lookup {
    sparse contents;
    int place;
  };
  const std::vector<lookup> lookups = {
      {{{0, 1.0}, {2, 0.5}}, 0},  {{}, 1},
      {{{0, 1.0}, {2, 0.0}}, 2},  {{{0, 1.0}, {2, -0.0}}, -1},  // the sign bit of a zero
      {{{1, 0.5}}, 3},            {{{2, 0.5}}, -1},              // the same value at another index
      {{{0, 1.0}}, -1},           {{{0, 1.0}, {2, 0.5}, {3, 1.0}}, -1}};
  for (const lookup& l : lookups) {
    owned_example x(l.contents);
    EXPECT_EQ(table.place_of(x.ex), l.place) << "example of " << l.contents.size() << " values";
  }
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b)
      EXPECT_TRUE(same_bits(table.row(a)[b], formula->calc(set->get_example(a), set->get_example(b))));
}

// Units of one gamma fill its table together: threads that arrive take the
// blocks no one has taken and return once every row is filled.
TEST(ValueTable, FilledTogetherByThreadsArrivingAtOnce) {
  constexpr int n = 150, dim = 5;
  const auto set = make_sparse_set(table_rows(n, dim), dim);
  const auto formula = read_kernel("type radial\ngamma 0.45\n");
  value_table table(*formula, *set);
  std::vector<std::thread> helpers;
  std::vector<int> saw_filled(6, 0);
  for (int t = 0; t < 6; ++t)
    helpers.emplace_back([&, t] {
      table.fill_together();
      // Every row is filled when any helper returns.
      saw_filled[t] = same_bits(table.row(n - 1)[n - 2],
                                formula->calc(set->get_example(n - 1), set->get_example(n - 2)));
    });
  for (std::thread& h : helpers) h.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(saw_filled[t], 1) << "helper " << t;
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      ASSERT_TRUE(same_bits(table.row(a)[b], formula->calc(set->get_example(a), set->get_example(b))))
          << a << ", " << b;
}

}  // namespace

}  // namespace marlin
