// Reads a LIBSVM file as a run reads an example set ("format sparse",
// through the bounded view of every input) and reports what it read; the
// sparse benchmark times it against svm-train reading the same file.
#include <fstream>
#include <iostream>

#include "common/bounded_input.h"
#include "common/exceptions.h"
#include "examples/example_set.h"

using namespace marlin;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cout << "usage: read_sparse FILE" << std::endl;
    return 2;
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::cout << "cannot open " << argv[1] << std::endl;
    return 1;
  }
  bounded_input view(file.rdbuf());
  std::istream in(&view);
  example_set set;
  example_format format;
  format.sparse = 1;
  set.set_format(format);
  try {
    in >> set;
  } catch (const general_exception& e) {
    std::cout << "error: " << e.message << std::endl;
    return 1;
  }
  std::cout << set.size() << " examples, dimension " << set.dim() << std::endl;
  return 0;
}
