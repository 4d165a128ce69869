// Rewrites an example file in LIBSVM's format from marlin's own parse of it,
// so that both programs train on bit-identical numbers: every value is
// printed with 17 significant digits, which strtod reads back exactly.
//   marlin_to_libsvm IN OUT

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "common/exceptions.h"
#include "examples/example_set.h"

using namespace marlin;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: marlin_to_libsvm IN OUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::string heading;
  in >> heading;  // "@examples"
  example_set set;
  try {
    in >> set;
  } catch (const general_exception& e) {
    std::cerr << "cannot read " << argv[1] << ": " << (e.message ? e.message : "") << "\n";
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return 1;
  for (int i = 0; i < set.size(); ++i) {
    const svm_example e = set.get_example(i);
    std::fprintf(out, "%.17g", e.y);
    for (int k = 0; k < e.length; ++k)
      if (e.att[k].value != 0) std::fprintf(out, " %d:%.17g", e.att[k].index + 1, e.att[k].value);
    std::fputc('\n', out);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
