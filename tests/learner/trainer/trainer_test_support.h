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

#include "parameters/parameter_set.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "learner/support/input_files.h"
#include "trainer/svm_pattern.h"
#include "trainer/svm_regression.h"

namespace trainer_testing {

using marlin_testing::console_capture;
using marlin_testing::data_file;
using marlin_testing::dense_row;
using marlin_testing::input_file;
using marlin_testing::lcg;
using marlin_testing::make_set;
using marlin_testing::noisy_curve;
using marlin_testing::two_clouds;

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
  m.init(nullptr, p);
  m.is_zero = 1e-10;
  m.Cpos = m.Cneg = 0.1;
  example_set carrier;
  carrier.set_b(0.1);
  m.examples = &carrier;
  st.bind(m, sums);
  console_capture out;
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
