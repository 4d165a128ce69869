// Kernels that read the bound set from dense rows must give calc's double
// for every pair, whatever the set stores: missing values, zeros of either
// sign, values that are not finite, and after exchanges of examples, told
// or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numeric>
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
using marlin_testing::lcg;

constexpr int dim = 9;

// n examples; each coordinate is stored with probability `density`, and
// `special` (if not 0) replaces some stored values.
std::vector<sparse> random_rows(int n, double density, double special, std::uint64_t seed) {
  lcg r(seed);
  std::vector<sparse> rows;
  for (int i = 0; i < n; ++i) {
    sparse row;
    for (int k = 0; k < dim; ++k) {
      if (r.next() >= density) continue;
      double v = 4 * r.next() - 2;
      const double pick = r.next();
      if (pick < 0.05) v = -0.0;
      if (pick > 0.05 && pick < 0.1) v = 0.0;
      if (special != 0 && pick > 0.97) v = special;
      row.push_back({k, v});
    }
    rows.push_back(row);
  }
  return rows;
}

struct dense_case {
  std::string name;
  double density;
  double special;
};

class DenseRows : public ::testing::TestWithParam<const char*> {};

TEST_P(DenseRows, EveryValueIsCalcToTheBit) {
  const int n = 203;  // not a multiple of four: the tail takes the one-by-one path
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<dense_case> cases = {
      {"all stored", 1.0, 0},          {"some missing", 0.8, 0},
      {"sparse, no copy", 0.2, 0},     {"infinite values", 0.8, inf},
      {"negative infinity", 0.9, -inf}, {"NaN values", 0.9, std::nan("")},
      // Too sparse for the panels: products walk the stored values by rank.
      {"sparse, infinite values", 0.2, inf}, {"sparse, NaN values", 0.25, std::nan("")},
  };
  for (const dense_case& c : cases) {
    SCOPED_TRACE(std::string(GetParam()) + ", " + c.name);
    auto set = make_sparse_set(random_rows(n, c.density, c.special, 7), dim);
    const auto k = bound_copy(*read_kernel(GetParam()));
    k->init(1, set.get());
    std::vector<int> all(n);
    std::iota(all.begin(), all.end(), 0);
    std::vector<double> out(n);
    // Lists of examples as the trainer passes them: a whole row, a stretch
    // starting inside a panel, and scattered examples in any order.
    std::vector<std::vector<int>> lists = {all, std::vector<int>(all.begin() + 5, all.end() - 2)};
    lists.emplace_back();
    for (int j = n - 1; j >= 0; j -= 3) lists.back().push_back(j);
    const auto expect_calc = [&](const svm_example& x, const std::vector<int>& js,
                                 const double* values, const char* what) {
      for (const int j : js) {
        const double want = k->calc(x, set->get_example(j));
        ASSERT_TRUE(same_bits(values[j], want) || (std::isnan(values[j]) && std::isnan(want)))
            << what << ", example " << j << ": " << values[j] << " against " << want;
      }
    };
    const auto check = [&](const svm_example& x, const char* what) {
      for (const std::vector<int>& js : lists) {
        k->calc_many(x, *set, js.data(), static_cast<int>(js.size()), out.data());
        expect_calc(x, js, out.data(), what);
      }
    };
    for (int i = 0; i < n; i += 17) check(set->get_example(i), "example of the set");
    // Exchanges the kernel is told of, as shrinking makes them.
    for (int i = 0; i < 30; ++i) {
      set->swap(i, n - 1 - 2 * i);
      k->swap(i, n - 1 - 2 * i);
    }
    for (int i = 1; i < n; i += 19) check(set->get_example(i), "after exchanges");
    // An exchange it is not told of must not make it read the wrong row.
    set->swap(3, 4);
    check(set->get_example(3), "after an untold exchange");
    // Vectors from outside: one within the width, one beyond it.
    const owned_example inside(sparse{{0, 0.5}, {4, -1.25}, {8, 3.0}});
    check(inside.ex, "outside vector");
    const owned_example beyond(sparse{{1, 0.5}, {dim + 5, 2.0}});
    check(beyond.ex, "vector beyond the width");
    // Several rows at once, each from its own first example on.
    const int rows = 6;
    std::vector<std::vector<double>> many(rows, std::vector<double>(n));
    std::vector<double*> outs;
    std::vector<svm_example> xs;
    std::vector<int> firsts;
    for (int r = 0; r < rows; ++r) {
      outs.push_back(many[r].data());
      xs.push_back(set->get_example(11 * r + 2));
      firsts.push_back(r == 0 ? 0 : 9 * r - 1);
    }
    xs[rows - 1] = inside.ex;
    k->calc_rows(xs.data(), rows, *set, all.data(), n, firsts.data(), outs.data());
    for (int r = 0; r < rows; ++r)
      expect_calc(xs[r], std::vector<int>(all.begin() + firsts[r], all.end()), outs[r],
                  "rows together");
  }
}

// Positions far apart, up to the largest index: products by rank are the
// sparse walk's, for examples of the set, after exchanges and from outside,
// including positions the set does not use.
TEST_P(DenseRows, WideSparseSetsGiveCalcToTheBit) {
  lcg r(11);
  const int far = 2147483646;
  std::vector<sparse> rows;
  for (int i = 0; i < 41; ++i) {
    sparse row;
    // Small steps, and now and then a jump to near the largest index.
    long long at = static_cast<long long>(r.next() * 50);
    while (at <= far && row.size() < 12) {
      row.push_back({static_cast<int>(at), 4 * r.next() - 2});
      const double step = r.next();
      const long long jump = far - static_cast<long long>(step * 1000) + 12;
      at = step > 0.8 ? std::max(at + 1, jump) : at + 1 + static_cast<long long>(step * 3000);
    }
    rows.push_back(row);
  }
  auto set = make_sparse_set(rows, far + 1);
  const auto k = bound_copy(*read_kernel(GetParam()));
  k->init(1, set.get());
  const int n = set->size();
  std::vector<int> all(n);
  std::iota(all.begin(), all.end(), 0);
  std::vector<double> out(n);
  const owned_example outside(sparse{{3, 0.5}, {777, -1.5}, {far, 2.0}});
  const auto check = [&](const svm_example& x, const char* what) {
    k->calc_many(x, *set, all.data(), n, out.data());
    for (int j = 0; j < n; ++j)
      ASSERT_TRUE(same_bits(out[j], k->calc(x, set->get_example(j)))) << what << ", " << j;
  };
  for (int i = 0; i < n; i += 5) check(set->get_example(i), "example of the set");
  for (int i = 0; i < 10; ++i) {
    set->swap(i, n - 1 - i);
    k->swap(i, n - 1 - i);
  }
  for (int i = 0; i < n; i += 7) check(set->get_example(i), "after exchanges");
  check(outside.ex, "outside vector");
}

INSTANTIATE_TEST_SUITE_P(Kernels, DenseRows,
                         ::testing::Values("type radial\ngamma 0.37\n", "type dot\n",
                                           "type lin_dot\na 0.5\nb 0.25\n"));

}  // namespace

}  // namespace marlin
