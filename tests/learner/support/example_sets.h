#ifndef MARLIN_TESTS_LEARNER_SUPPORT_EXAMPLE_SETS_H
#define MARLIN_TESTS_LEARNER_SUPPORT_EXAMPLE_SETS_H

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "examples/example_set.h"

namespace marlin {

namespace marlin_testing {

// A dense example: attribute values and target.
struct dense_row {
  std::vector<double> x;
  double y;
};

// A set of dense examples with targets and no multipliers.
inline std::unique_ptr<example_set> make_set(const std::vector<dense_row>& rows) {
  auto set = std::make_unique<example_set>();
  const int dim = rows.empty() ? 0 : static_cast<int>(rows[0].x.size());
  set->set_dim(dim);
  for (const dense_row& r : rows) {
    std::vector<double> v(r.x);
    v.push_back(r.y);
    v.push_back(0.0);
    set->add_example(v.data());
  }
  set->set_has_y();
  return set;
}

// A sparse vector as (0-based index, value) pairs, ascending.
using sparse = std::vector<std::pair<int, double>>;

// A set of sparse examples of dimension dim, every target 1.
inline std::unique_ptr<example_set> make_sparse_set(const std::vector<sparse>& rows, int dim) {
  auto set = std::make_unique<example_set>();
  set->set_dim(dim);
  for (const auto& r : rows) {
    std::vector<svm_attribute> atts;
    for (const auto& [i, x] : r) atts.push_back(svm_attribute{x, i});
    set->add_example_sparse(static_cast<int>(atts.size()), atts.data(), 1.0, 0.0);
  }
  return set;
}

// A repeatable stream of uniform numbers in [0, 1), independent of the
// program-wide generator.
class lcg {
 public:
  explicit lcg(std::uint64_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) / 9007199254740992.0;
  }
  // Roughly normal: sum of twelve uniforms minus six.
  double normal() {
    double s = 0;
    for (int i = 0; i < 12; ++i) s += next();
    return s - 6;
  }

 private:
  std::uint64_t state_;
};

// Two overlapping clouds in the plane, targets +1 / -1.
inline std::vector<dense_row> two_clouds(int n, std::uint64_t seed) {
  lcg r(seed);
  std::vector<dense_row> rows;
  for (int i = 0; i < n; ++i) {
    const double y = i % 3 == 0 ? -1.0 : 1.0;
    rows.push_back({{y * 0.8 + r.normal(), 0.5 * y + r.normal()}, y});
  }
  return rows;
}

// A noisy sine curve, regression targets.
inline std::vector<dense_row> noisy_curve(int n, std::uint64_t seed) {
  lcg r(seed);
  std::vector<dense_row> rows;
  for (int i = 0; i < n; ++i) {
    const double x = 6 * r.next() - 3;
    rows.push_back({{x, 0.5 * r.next()}, std::sin(x) + 0.2 * r.normal()});
  }
  return rows;
}

}  // namespace marlin_testing

}  // namespace marlin

#endif
