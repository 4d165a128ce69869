// Reads index:value files (svm-train's input) as a run reads an example
// set ("format sparse", through the bounded view of every input) and
// reports what it read; the sparse benchmark times it against svm-train
// reading the same file.
#include <fstream>
#include <iostream>
#include <string>

#include "common/bounded_input.h"
#include "common/exceptions.h"
#include "examples/example_set.h"

using namespace marlin;

namespace {

// Empty when `path` was read into `set`, else why not.
std::string read_items(const char* path, example_set& set) {
  std::ifstream file(path);
  if (!file) return std::string("cannot open ") + path;
  bounded_input view(file.rdbuf());
  std::istream in(&view);
  example_format sparse;
  sparse.sparse = 1;
  set.set_format(sparse);
  try {
    in >> set;
  } catch (const general_exception& e) {
    return std::string("error: ") + e.message;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    example_set set;
    const std::string problem = read_items(argv[a], set);
    if (!problem.empty()) {
      std::cout << problem << std::endl;
      return 1;
    }
    std::cout << argv[a] << ": " << set.size() << " examples, dimension " << set.dim() << std::endl;
  }
  return argc > 1 ? 0 : 2;
}
