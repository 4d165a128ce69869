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

namespace marlin {

namespace trainer_testing {

using marlin_testing::console_capture;
using marlin_testing::data_file;
using marlin_testing::dense_row;
using marlin_testing::input_file;
using marlin_testing::lcg;
using marlin_testing::make_set;
using marlin_testing::noisy_curve;
using marlin_testing::two_clouds;

// Hand-set multipliers, targets and sums for the formula tests: the
// machine's state points into these.
struct machine_state {
  std::vector<double> alphas, ys;
  void bind(svm& m, const std::vector<double>& sums) {
    m.state().all_alphas = alphas.data();
    m.state().all_ys = ys.data();
    m.state().sum = sums;
    m.state().at_bound.assign(alphas.size(), 0);
    m.state().examples_total = static_cast<int>(alphas.size());
  }
};

// What print_special_statistics prints for the hand-set state, with both
// bounds 0.1 and the bias 0.1 that the margin and epsilon cases use.
inline std::string special_statistics_text(svm& m, parameter_set& p, machine_state& st,
                                           const std::vector<double>& sums) {
  m.init(nullptr, p);
  m.state().is_zero = 1e-10;
  m.state().Cpos = m.state().Cneg = 0.1;
  example_set carrier;
  carrier.set_b(0.1);
  m.bind_set(&carrier);
  st.bind(m, sums);
  console_capture out;
  m.print_special_statistics();
  return out.text();
}

inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace trainer_testing

}  // namespace marlin

#endif
