// Reads one example section from a file and reports what it read; the
// benchmark script times it against a plain word count of the same file.
#include <fstream>
#include <iostream>

#include "common/exceptions.h"
#include "examples/example_set.h"

using namespace marlin;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cout << "usage: read_examples FILE" << std::endl;
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cout << "cannot open " << argv[1] << std::endl;
    return 1;
  }
  example_set set;
  try {
    in >> set;
  } catch (const general_exception& e) {
    std::cout << "error: " << e.message << std::endl;
    return 1;
  }
  std::cout << set.size() << " examples, dimension " << set.dim() << std::endl;
  return 0;
}
