// Training with composite kernels on the shipped data sets, read and scaled
// the way a run of the program does it. Checked: the run converges, the
// multipliers satisfy the KKT conditions recomputed here from kernel values,
// the machine generalises to the test file, and the kernel's row cache keeps
// agreeing with calc while the trainer shrinks, swaps and evicts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel.h"
#include "kernels/kernel_aggregation.h"
#include "kernels/kernel_container.h"
#include "kernels/kernel_regularized.h"
#include "learner/support/console_capture.h"
#include "learner/support/input_files.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_pattern.h"
#include "trainer/svm_regression.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;
using marlin_testing::data_file;
using marlin_testing::input_file;
using marlin_testing::read_kernel;

// Attribute values of an example as a dense vector of `dim` entries.
std::vector<double> dense(const svm_example& e, int dim) {
  std::vector<double> v(static_cast<std::size_t>(dim), 0.0);
  for (int a = 0; a < e.length; ++a) v[static_cast<std::size_t>(e.att[a].index)] = e.att[a].value;
  return v;
}

using dense_formula = std::function<double(const std::vector<double>&, const std::vector<double>&)>;

double squared_distance(const std::vector<double>& x, const std::vector<double>& y, int from,
                        int to) {
  double s = 0;
  for (int k = from; k < to; ++k) s += (x[k] - y[k]) * (x[k] - y[k]);
  return s;
}

double dot(const std::vector<double>& x, const std::vector<double>& y, int from, int to) {
  double s = 0;
  for (int k = from; k < to; ++k) s += x[k] * y[k];
  return s;
}

bool close(double got, double want, double relative) {
  return std::fabs(got - want) <= relative * std::max(1.0, std::fabs(want));
}

// Compares the valid rows of the kernel's cache with calc on the set as it
// stands (columns sampled, the diagonal always). Called by the watched
// machines right after the trainer has swapped, shrunk or restored examples.
struct cache_audit {
  double tolerance = 0;  // relative; 0 asks for equal values
  bool unit_diagonal = false;
  int audits = 0;
  int rows_seen = 0;
  int values_seen = 0;
  int mismatches = 0;
  bool saw_shrinking = false;
  std::string first_mismatch;

  void note(bool ok, int i, int j, double row_value, double calc_value) {
    ++values_seen;
    if (ok) return;
    if (mismatches++ == 0) {
      std::ostringstream out;
      out.precision(17);
      out << "row " << i << " column " << j << ": cached " << row_value << ", calc " << calc_value;
      first_mismatch = out.str();
    }
  }

  void run(bound_kernel& k, const example_set& set, int active) {
    ++audits;
    if (active < set.size()) saw_shrinking = true;
    for (int s = 0; s < k.cache().slots().get_rows_count(); ++s) {
      if (k.cache().slots().slot_last_used(s) <= 0) continue;
      // A row holds its first `filled` columns, those of inactive examples
      // included.
      const int n = k.cache().slots().slot_filled(s);
      const int i = k.cache().slots().slot_index(s);
      if (i < 0 || i >= set.size()) {
        note(false, i, -1, 0, 0);
        continue;
      }
      ++rows_seen;
      const double* row = k.cache().slots().slot_row(s);
      const svm_example x = set.get_example(i);
      for (int t = 0; t <= 16 && n > 0; ++t) {
        const int j = t == 16 ? i : (i * 7 + t * 23) % n;
        if (j >= n) continue;
        const double want = k.calc(x, set.get_example(j));
        bool ok = tolerance == 0 ? row[j] == want : close(row[j], want, tolerance);
        if (j == i && unit_diagonal) ok = ok && row[j] == 1.0;
        note(ok, i, j, row[j], want);
      }
    }
  }
};

// A machine of the program with the cache audited after every change of the
// active set, and on every 64th shrink call that changes nothing, to keep
// long runs short.
template <class machine>
class watched : public machine {
 public:
  explicit watched(cache_audit& audit) : audit_(audit) {}
  void shrink() override {
    const int before = this->examples_total;
    machine::shrink();
    if (this->examples_total != before || ++calls_ % 64 == 0) {
      audit_.run(*this->kernel, *this->examples, this->examples_total);
    }
  }
  void reset_shrinked() override {
    machine::reset_shrinked();
    audit_.run(*this->kernel, *this->examples, this->examples_total);
  }

 private:
  cache_audit& audit_;
  int calls_ = 0;
};

// Largest violation of the KKT conditions of the trained set, with
// f(x_i) = b + sum_j alpha_j K(x_j, x_i) recomputed from calc. Pattern sets
// hold targets +1/-1 and need y f >= 1, = 1 or <= 1 for a multiplier at 0,
// free or at C; regression sets need the residual y - f inside, on or
// outside the epsilon tube. Also counts multipliers on the wrong side.
struct kkt_report {
  double worst = 0;
  int wrong_sign = 0;
  int out_of_box = 0;
};

kkt_report kkt_conditions(const example_set& set, const bound_kernel& k, const parameter_set& p,
                          double epsilon_pos, double epsilon_neg) {
  kkt_report r;
  const int n = set.size();
  const double c_pos = p.C * p.Lpos, c_neg = p.C * p.Lneg, z = p.is_zero;
  for (int i = 0; i < n; ++i) {
    const svm_example xi = set.get_example(i);
    double f = set.get_b();
    for (int j = 0; j < n; ++j) {
      const double a = set.get_alpha(j);
      if (a != 0) f += a * k.calc(set.get_example(j), xi);
    }
    const double a = set.get_alpha(i), y = set.get_y(i);
    if (a > c_neg + z || a < -c_pos - z) ++r.out_of_box;
    double v = 0;
    if (p.is_pattern) {
      if (a * y < 0) ++r.wrong_sign;
      const double margin = y * f;
      const double C = y > 0 ? c_neg : c_pos;
      if (std::fabs(a) <= z)
        v = std::max(0.0, 1 - margin);
      else if (std::fabs(a) >= C - z)
        v = std::max(0.0, margin - 1);
      else
        v = std::fabs(margin - 1);
    } else {
      const double res = y - f;
      if (std::fabs(a) <= z)
        v = std::max({0.0, res - epsilon_neg, -epsilon_pos - res});
      else if (a >= c_neg - z)
        v = std::max(0.0, epsilon_neg - res);
      else if (a <= -c_pos + z)
        v = std::max(0.0, res + epsilon_pos);
      else if (a > 0)
        v = std::fabs(res - epsilon_neg);
      else
        v = std::fabs(res + epsilon_pos);
    }
    r.worst = std::max(r.worst, v);
  }
  return r;
}

struct training_case {
  std::string name;
  std::string data;  // file stem in data/
  std::string definition;
  int kernel_cache;  // megabytes
  // The kernel worked out on dense attribute vectors of the scaled set.
  dense_formula expected;
  double tolerance;  // relative, between cached rows and calc; 0: equal
  bool unit_diagonal;
};

double radial(const std::vector<double>& x, const std::vector<double>& y, double gamma, int from,
              int to) {
  return std::exp(-gamma * squared_distance(x, y, from, to));
}

double polynomial2(const std::vector<double>& x, const std::vector<double>& y) {
  const double t = dot(x, y, 0, static_cast<int>(x.size())) + 1;
  return t * t;
}

const std::string regularized_radial = "type regularized\n@kernel\ntype radial\ngamma 0.03\n";
const std::string regularized_polynomial = "type reg\n@kernel\ntype polynomial\ndegree 2\n";
const std::string three_radial_parts =
    "type aggregation\nnumber_parts 3\nrange 1 10\nrange 11 20\nrange 21 30\n"
    "@kernel\n# mean values\ntype radial\ngamma 0.1\n"
    "@kernel\n# standard errors\ntype radial\ngamma 0.1\n"
    "@kernel\n# worst values\ntype radial\ngamma 0.1\n";

std::vector<training_case> training_cases() {
  const dense_formula reg_radial = [](const auto& x, const auto& y) {
    return radial(x, y, 0.03, 0, 30);
  };
  const dense_formula reg_polynomial = [](const auto& x, const auto& y) {
    return polynomial2(x, y) / std::sqrt(polynomial2(x, x) * polynomial2(y, y));
  };
  const dense_formula three_parts = [](const auto& x, const auto& y) {
    return radial(x, y, 0.1, 0, 10) + radial(x, y, 0.1, 10, 20) + radial(x, y, 0.1, 20, 30);
  };
  return {
      // The whole matrix fits: shrinking rebuilds the cache with the rows cut.
      {"regularized_radial_whole_matrix_cached", "breast_cancer", regularized_radial, 256,
       reg_radial, 0, true},
      // 1 MB holds 344 of the 379 rows: rows are evicted and recomputed.
      {"regularized_radial_rows_evicted", "breast_cancer", regularized_radial, 1, reg_radial, 0,
       true},
      // Norms other than 1: the row divides by stored norms, calc by the
      // root of a product, so the two agree to rounding only.
      {"regularized_polynomial", "breast_cancer", regularized_polynomial, 256, reg_polynomial,
       1e-13, true},
      // Evicted rows recomputed after swaps need the norms swapped with them.
      {"regularized_polynomial_rows_evicted", "breast_cancer", regularized_polynomial, 1,
       reg_polynomial, 1e-13, true},
      {"aggregation_of_three_radial_parts", "breast_cancer", three_radial_parts, 256, three_parts,
       0, false},
      // A single row slot: every request for another example recomputes.
      {"aggregation_with_one_row_slot", "breast_cancer", three_radial_parts, 0, three_parts, 0,
       false},
      {"aggregation_regression", "boston",
       "type sum_aggregation\nnumber_parts 2\nrange 1 6\nrange 7 13\n"
       "@kernel\ntype radial\ngamma 0.1\n@kernel\ntype radial\ngamma 0.1\n",
       256,
       [](const auto& x, const auto& y) {
         return radial(x, y, 0.1, 0, 6) + radial(x, y, 0.1, 6, 13);
       },
       0, false},
  };
}

// Keeps gtest from printing the raw bytes of a case.
void PrintTo(const training_case& c, std::ostream* out) { *out << c.name; }

class CompositeTraining : public ::testing::TestWithParam<training_case> {};

TEST_P(CompositeTraining, ConvergesFitsAndKeepsItsCacheRight) {
  const training_case& c = GetParam();
  input_file train_file(data_file(c.data + ".train"));
  input_file test_file(data_file(c.data + ".test"));
  ASSERT_EQ(train_file.sets.size(), 1u);
  ASSERT_EQ(test_file.sets.size(), 1u);
  parameter_set& p = train_file.parameters;
  example_set& training = *train_file.sets[0];
  example_set& testing = *test_file.sets[0];
  ASSERT_GT(training.size(), 300);
  ASSERT_TRUE(testing.has_y());

  // What a guess of the majority class (or of the mean target) achieves.
  int test_positives = 0;
  for (int i = 0; i < testing.size(); ++i) test_positives += testing.get_y(i) > 0 ? 1 : 0;
  const double chance = std::max(test_positives, testing.size() - test_positives) /
                        static_cast<double>(testing.size());
  double train_mean = 0, baseline_mae = 0;
  for (int i = 0; i < training.size(); ++i) train_mean += training.get_y(i) / training.size();
  for (int i = 0; i < testing.size(); ++i)
    baseline_mae += std::fabs(testing.get_y(i) - train_mean) / testing.size();

  ASSERT_EQ(p.scale, 1);
  training.scale(p.scale_y);
  testing.scale_like(training);

  const std::unique_ptr<kernel> read = read_kernel(c.definition);
  ASSERT_TRUE(dynamic_cast<kernel_regularized*>(read.get()) != nullptr ||
              dynamic_cast<kernel_aggregation*>(read.get()) != nullptr);
  const auto k = std::make_unique<bound_kernel>(*read);
  p.kernel_cache = c.kernel_cache;
  p.verbosity = 2;
  k->init(p.kernel_cache, &training);
  if (c.kernel_cache == 256) {
    EXPECT_EQ(k->cache().slots().get_rows_count(), training.size());
  } else {
    EXPECT_LT(k->cache().slots().get_rows_count(), training.size());
  }

  cache_audit audit;
  audit.tolerance = c.tolerance;
  audit.unit_diagonal = c.unit_diagonal;
  std::unique_ptr<svm> machine;
  if (p.is_pattern)
    machine = std::make_unique<watched<svm_pattern>>(audit);
  else
    machine = std::make_unique<watched<svm_regression>>(audit);
  machine->init(k.get(), p);
  bool converged = false, timed_out = true;
  {
    console_capture out;
    machine->train(&training);
    converged = out.has_line("*** Convergence");
    timed_out = out.has_line("*** No convergence: Time up.");
  }
  EXPECT_TRUE(converged);
  EXPECT_FALSE(timed_out);
  ASSERT_TRUE(training.has_alphas());

  // The cache seen while training: some shrinking happened and every row
  // the trainer could read agreed with calc.
  EXPECT_GT(audit.audits, 0);
  EXPECT_GT(audit.rows_seen, 0);
  EXPECT_TRUE(audit.saw_shrinking);
  EXPECT_EQ(audit.mismatches, 0) << audit.first_mismatch << " (" << audit.values_seen
                                 << " values compared)";

  // KKT conditions, with the bias the machine stored: the bias is a mean
  // over variables each within the tolerance, hence twice it.
  double epsilon_pos = p.epsilon_pos, epsilon_neg = p.epsilon_neg;
  if (p.scale_y) {
    epsilon_pos /= training.y_scale_factor();
    epsilon_neg /= training.y_scale_factor();
  }
  const kkt_report kkt = kkt_conditions(training, *k, p, epsilon_pos, epsilon_neg);
  EXPECT_LE(kkt.worst, 2 * p.convergence_epsilon + 1e-9);
  EXPECT_EQ(kkt.wrong_sign, 0);
  EXPECT_EQ(kkt.out_of_box, 0);

  // Rows after training (all examples active again) against calc, and calc
  // against the kernel worked out here from the attribute values.
  const int n = training.size(), dim = training.dim();
  int compared = 0;
  for (int i = 0; i < n; i += 11) {
    const double* row = k->cache().get_row(i);
    const svm_example x = training.get_example(i);
    const std::vector<double> xd = dense(x, dim);
    for (int j = i % 13; j < n; j += 17) {
      const svm_example y = training.get_example(j);
      const double value = k->calc(x, y);
      if (c.tolerance == 0) {
        EXPECT_EQ(row[j], value) << i << ", " << j;
      } else {
        EXPECT_TRUE(close(row[j], value, c.tolerance)) << i << ", " << j;
      }
      EXPECT_TRUE(close(value, c.expected(xd, dense(y, dim)), 1e-12)) << i << ", " << j;
      ++compared;
    }
    if (c.unit_diagonal) {
      EXPECT_EQ(row[i], 1.0) << i;
    }
  }
  EXPECT_GT(compared, 500);

  // The regularized kernel's own rows, outside the cache.
  if (auto* reg = dynamic_cast<const kernel_regularized*>(&k->formula())) {
    std::vector<double> row(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i += 29) {
      k->compute_row(i, row.data());
      EXPECT_EQ(row[i], 1.0) << i;
      for (int j = 0; j < n; j += 7) {
        const double value = reg->calc(training.get_example(i), training.get_example(j));
        if (c.tolerance == 0) {
          EXPECT_EQ(row[j], value) << i << ", " << j;
        } else {
          EXPECT_TRUE(close(row[j], value, c.tolerance)) << i << ", " << j;
        }
      }
    }
  }

  // Generalisation on the test file.
  const svm_result result = machine->test(&testing);
  if (p.is_pattern) {
    int right = 0;
    for (int i = 0; i < testing.size(); ++i) {
      const svm_example x = testing.get_example(i);
      double f = training.get_b();
      for (int j = 0; j < n; ++j) {
        const double a = training.get_alpha(j);
        if (a != 0) f += a * k->calc(training.get_example(j), x);
      }
      right += (f > 0) == (testing.get_y(i) > 0) ? 1 : 0;
    }
    const double accuracy = static_cast<double>(right) / testing.size();
    EXPECT_GE(accuracy, 0.9) << "chance is " << chance;
    EXPECT_GT(accuracy, chance + 0.2);
    EXPECT_NEAR(result.accuracy, accuracy, 1e-12);
  } else {
    EXPECT_LT(result.MAE, 0.5 * baseline_mae) << "guessing the mean gives " << baseline_mae;
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedData, CompositeTraining, ::testing::ValuesIn(training_cases()),
                         [](const ::testing::TestParamInfo<training_case>& info) {
                           return info.param.name;
                         });

}  // namespace

}  // namespace marlin
