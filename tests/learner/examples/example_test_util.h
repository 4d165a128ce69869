#ifndef MARLIN_TESTS_EXAMPLES_EXAMPLE_TEST_UTIL_H
#define MARLIN_TESTS_EXAMPLES_EXAMPLE_TEST_UTIL_H

#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "learner/support/console_capture.h"

namespace marlin {

namespace example_test {

// A reader error is not caught here and reaches the test as an exception; read_error is for input
// expected to fail.
inline std::unique_ptr<example_set> read_set(const std::string& text) {
  auto set = std::make_unique<example_set>();
  std::istringstream in(text);
  in >> *set;
  return set;
}

// The message the reader ends with, or "<none>" when it succeeds.
inline std::string read_error(const std::string& text) {
  example_set set;
  std::istringstream in(text);
  try {
    in >> set;
  } catch (const general_exception& e) {
    return e.message;
  }
  return "<none>";
}

// Attribute values of example i over all dim positions (0 where absent).
inline std::vector<double> dense_row(const example_set& set, int i) {
  std::vector<double> row(set.dim(), 0.0);
  const svm_example e = set.get_example(i);
  // at() checks the range, so an index outside dim throws instead of writing past the row.
  for (int k = 0; k < e.length; ++k) row.at(e.att[k].index) = e.att[k].value;
  return row;
}

inline std::vector<int> indices(const example_set& set, int i) {
  std::vector<int> out;
  const svm_example e = set.get_example(i);
  for (int k = 0; k < e.length; ++k) out.push_back(e.att[k].index);
  return out;
}

using marlin_testing::console_capture;

}  // namespace example_test

}  // namespace marlin

#endif
