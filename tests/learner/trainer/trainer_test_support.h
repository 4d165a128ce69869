#ifndef MARLIN_TESTS_TRAINER_TRAINER_TEST_SUPPORT_H
#define MARLIN_TESTS_TRAINER_TRAINER_TEST_SUPPORT_H

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/parameter_set.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"
#include "trainer/svm_pattern.h"
#include "trainer/svm_regression.h"

namespace trainer_testing {

// Collects std::cout while alive, with the console's number format.
class console {
 public:
  console() : saved_(std::cout.rdbuf(buffer_.rdbuf())), precision_(std::cout.precision(8)) {}
  ~console() {
    std::cout.rdbuf(saved_);
    std::cout.precision(precision_);
  }
  console(const console&) = delete;
  console& operator=(const console&) = delete;
  std::string text() const { return buffer_.str(); }
  bool has_line(const std::string& line) const {
    std::istringstream in(buffer_.str());
    for (std::string l; std::getline(in, l);)
      if (l == line) return true;
    return false;
  }
  int count_prefix(const std::string& prefix) const {
    std::istringstream in(buffer_.str());
    int n = 0;
    for (std::string l; std::getline(in, l);) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 private:
  std::ostringstream buffer_;
  std::streambuf* saved_;
  std::streamsize precision_;
};

// A dense example: attribute values and target.
struct dense_row {
  std::vector<double> x;
  double y;
};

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

// Path of a file in the repository's data folder.
inline std::string data_file(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "data" / name)
      .string();
}

// Reads the sections of an input file: parameters, kernel, example sets.
struct input_file {
  parameter_set parameters;
  kernel_container kernels;
  std::vector<std::unique_ptr<example_set>> sets;
  explicit input_file(const std::string& path) {
    std::ifstream in(path);
    for (std::string w; in >> w;) {
      if (w == "@parameters") {
        in >> parameters;
      } else if (w == "@kernel") {
        in >> kernels;
      } else if (w == "@examples") {
        sets.push_back(std::make_unique<example_set>());
        in >> *sets.back();
      }
    }
  }
  ~input_file() { delete kernels.kernel; }
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
};

// Exposes the trainer's state to the tests.
#define MARLIN_TRAINER_PROBE_MEMBERS                                                           \
  using svm::all_alphas;                                                                       \
  using svm::all_ys;                                                                           \
  using svm::examples_total;                                                                   \
  using svm::working_set_size;                                                                 \
  using svm::shrink_const;                                                                     \
  using svm::to_shrink;                                                                        \
  using svm::is_zero;                                                                          \
  using svm::Cpos;                                                                             \
  using svm::Cneg;                                                                             \
  using svm::epsilon_pos;                                                                      \
  using svm::epsilon_neg;                                                                      \
  using svm::lambda_eq;                                                                        \
  using svm::lambda_WS;                                                                        \
  using svm::target_count;                                                                     \
  using svm::sum_alpha;                                                                        \
  using svm::biased;                                                                           \
  using svm::examples;                                                                         \
  using svm::kernel;                                                                           \
  using svm::parameters;                                                                       \
  using svm::sum;                                                                              \
  using svm::which_alpha;                                                                      \
  using svm::at_bound;                                                                         \
  using svm::qp;                                                                               \
  using svm::primal;                                                                           \
  using svm::working_set;                                                                      \
  using svm::heap_values;                                                                      \
  using svm::is_pattern;                                                                       \
  using svm::convergence_epsilon;                                                              \
  using svm::feasible_epsilon;                                                                 \
  using svm::compute_bias;                                                                     \
  using svm::print_confusion_table;                                                            \
  using svm::init_optimizer;                                                                   \
  using svm::update_working_set;                                                               \
  using svm::calculate_working_set;                                                            \
  using svm::diagonal_pos;                                                                     \
  using svm::diagonal_neg;

struct pattern_probe : svm_pattern {
  MARLIN_TRAINER_PROBE_MEMBERS
};

struct regression_probe : svm_regression {
  MARLIN_TRAINER_PROBE_MEMBERS
};

// Hand-set multipliers, targets and sums for the formula tests: the
// probe's arrays point into this state.
struct machine_state {
  std::vector<double> alphas, ys;
  template <class probe>
  void bind(probe& m, const std::vector<double>& sums) {
    m.all_alphas = alphas.data();
    m.all_ys = ys.data();
    m.sum = sums;
    m.at_bound.assign(alphas.size(), 0);
    m.examples_total = static_cast<int>(alphas.size());
  }
};

// What print_special_statistics prints for the hand-set state, with both
// bounds 0.1 and the bias 0.1 that the margin and epsilon cases use.
template <class probe>
std::string special_statistics_text(probe& m, parameter_set& p, machine_state& st,
                                    const std::vector<double>& sums) {
  m.parameters = &p;
  m.is_zero = 1e-10;
  m.Cpos = m.Cneg = 0.1;
  example_set carrier;
  carrier.set_b(0.1);
  m.examples = &carrier;
  st.bind(m, sums);
  console out;
  m.print_special_statistics();
  m.examples = nullptr;
  return out.text();
}

inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace trainer_testing

#endif
