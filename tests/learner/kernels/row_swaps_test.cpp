// The exchanges of a shrink, taken by the row slots in blocks of rows on
// several threads: every row kept stays the row of its example.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/thread_pool.h"
#include "kernel_test_support.h"

namespace marlin {

namespace {

using kernel_testing::make_sparse_set;
using kernel_testing::read_kernel;
using kernel_testing::same_bits;
using kernel_testing::sparse;
using marlin_testing::lcg;

TEST(RowSwaps, ExchangesInBlocksKeepEveryRowRight) {
  constexpr int n = 3000, dim = 5;
  lcg r(23);
  std::vector<sparse> rows(n);
  for (sparse& row : rows)
    for (int k = 0; k < dim; ++k)
      if (r.next() < 0.8) row.push_back({k, 2 * r.next() - 1});
  // 48 rows, of examples 61 apart, and 2000 exchanges of other examples:
  // enough for the blocks.
  std::vector<std::pair<int, int>> pairs;
  for (int p = 0; pairs.size() < 2000; ++p) {
    const int i = (p * 37) % n, j = n - 1 - (p * 11) % 1500;
    if (i % 61 != 0 && j % 61 != 0 && i != j) pairs.emplace_back(i, j);
  }
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto set = make_sparse_set(rows, dim);
    thread_pool pool(threads);
    const auto k = bound_copy(*read_kernel("type radial\ngamma 0.37\n"));
    k->cache().set_pool(&pool);
    k->init(64, set.get());
    for (int i = 0; i < 48; ++i) ASSERT_NE(k->cache().get_row(i * 61), nullptr);
    for (const auto& [i, j] : pairs) set->swap(i, j);
    k->cache().swap_all(pairs);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      if (!k->cache().is_cached(i)) continue;
      ++kept;
      const double* row = k->cache().get_row(i);
      for (int j = 0; j < n; ++j)
        ASSERT_TRUE(same_bits(row[j], k->calc(set->get_example(i), set->get_example(j))))
            << "row of " << i << ", column " << j;
    }
    EXPECT_EQ(kept, 48);
  }
}

}  // namespace

}  // namespace marlin
