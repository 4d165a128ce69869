#ifndef MARLIN_TESTS_LEARNER_SUPPORT_INPUT_FILES_H
#define MARLIN_TESTS_LEARNER_SUPPORT_INPUT_FILES_H

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/parameter_reader.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"

namespace marlin {

namespace marlin_testing {

// Path of a file in the repository's data folder.
inline std::string data_file(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / ".." / "data" / name)
      .string();
}

// Reads one "@kernel" body through the definition reader; is_linear, when
// given, receives the container's flag.
inline std::unique_ptr<kernel> read_kernel(const std::string& text, int* is_linear = nullptr) {
  std::istringstream in(text);
  kernel_container container;
  in >> container;
  if (is_linear) *is_linear = container.is_linear;
  return container.take_kernel();
}

// The sections of an input file, read with the program's own readers:
// parameters, the kernel (null when the file has none) and the example sets.
struct input_file {
  parameter_set parameters;
  std::unique_ptr<kernel> the_kernel;
  std::vector<std::unique_ptr<example_set>> sets;

  explicit input_file(const std::string& path) {
    std::ifstream in(path);
    for (std::string word; in >> word;) {
      if (word == "@parameters") {
        in >> parameters;
      } else if (word == "@kernel") {
        kernel_container container;
        in >> container;
        the_kernel = container.take_kernel();
      } else if (word == "@examples") {
        sets.push_back(std::make_unique<example_set>());
        in >> *sets.back();
      }
    }
  }
};

}  // namespace marlin_testing

}  // namespace marlin

#endif
