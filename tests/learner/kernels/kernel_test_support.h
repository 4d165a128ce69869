#ifndef MARLIN_TESTS_KERNELS_KERNEL_TEST_SUPPORT_H
#define MARLIN_TESTS_KERNELS_KERNEL_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"

namespace kernel_testing {

// Captures everything written to std::cout while alive.
class cout_capture {
 public:
  cout_capture() : saved_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~cout_capture() { std::cout.rdbuf(saved_); }
  cout_capture(const cout_capture&) = delete;
  cout_capture& operator=(const cout_capture&) = delete;
  std::string text() const { return buffer_.str(); }

 private:
  std::ostringstream buffer_;
  std::streambuf* saved_;
};

// A sparse vector as (0-based index, value) pairs, ascending.
using sparse = std::vector<std::pair<int, double>>;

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

inline std::unique_ptr<example_set> make_set(const std::vector<sparse>& rows, int dim) {
  auto set = std::make_unique<example_set>();
  set->set_dim(dim);
  for (const auto& r : rows) {
    std::vector<svm_attribute> atts;
    for (const auto& [i, x] : r) atts.push_back(svm_attribute{x, i});
    set->add_example_sparse(static_cast<int>(atts.size()), atts.data(), 1.0, 0.0);
  }
  return set;
}

// Reads one "@kernel" body; the caller owns the kernel.
inline std::unique_ptr<kernel> read_kernel(const std::string& text, int* is_linear = nullptr) {
  std::istringstream in(text);
  kernel_container container;
  in >> container;
  if (is_linear) *is_linear = container.is_linear;
  std::unique_ptr<kernel> k(container.get_kernel());
  container.release();
  return k;
}

// The message of the read_exception that reading `text` raises, or
// "<no exception>". Console output goes to `console` when given.
inline std::string read_failure(const std::string& text, std::string* console = nullptr) {
  std::istringstream in(text);
  kernel_container container;
  std::string message = "<no exception>";
  {
    cout_capture capture;
    try {
      in >> container;
    } catch (const read_exception& e) {
      message = e.message;
    }
    if (console) *console = capture.text();
  }
  delete container.kernel;
  return message;
}

inline std::string written(const kernel& k) {
  std::ostringstream out;
  k.output(out);
  return out.str();
}

}  // namespace kernel_testing

#endif
