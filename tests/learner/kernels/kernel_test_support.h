#ifndef MARLIN_TESTS_KERNELS_KERNEL_TEST_SUPPORT_H
#define MARLIN_TESTS_KERNELS_KERNEL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "learner/support/input_files.h"

namespace marlin {

// An unbound bound kernel over a copy of k.
inline std::unique_ptr<bound_kernel> bound_copy(const kernel& k) {
  return std::make_unique<bound_kernel>(k);
}

namespace kernel_testing {

using marlin_testing::console_capture;
using marlin_testing::make_sparse_set;
using marlin_testing::read_kernel;
using marlin_testing::sparse;

// The same double, bit for bit (so 0.0 and -0.0 differ).
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Owns the attribute storage of an example built in a test.
struct owned_example {
  std::vector<svm_attribute> atts;
  svm_example ex;
  explicit owned_example(const sparse& v) {
    for (const auto& [i, x] : v) atts.push_back(svm_attribute{x, i});
    ex.length = static_cast<int>(atts.size());
    ex.att = atts.empty() ? nullptr : atts.data();
  }
  owned_example(const owned_example&) = delete;
  owned_example& operator=(const owned_example&) = delete;
};

inline std::vector<double> to_dense(const sparse& v, int dim) {
  std::vector<double> d(dim, 0.0);
  for (const auto& [i, x] : v) d[i] = x;
  return d;
}

// The message of the read_exception that reading `text` raises, or
// "<no exception>". Console output goes to `console` when given.
inline std::string read_failure(const std::string& text, std::string* console = nullptr) {
  std::istringstream in(text);
  kernel_container container;
  std::string message = "<no exception>";
  {
    console_capture capture;
    try {
      in >> container;
    } catch (const read_exception& e) {
      message = e.message;
    }
    if (console) *console = capture.text();
  }
  return message;
}

inline std::string written(const kernel& k) {
  std::ostringstream out;
  k.output(out);
  return out.str();
}

}  // namespace kernel_testing

}  // namespace marlin

#endif
