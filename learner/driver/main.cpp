#include <iostream>

#include "driver/entry.h"

int main(int argc, char** argv) {
  // The readers work on the stream buffers directly; unsynchronised standard
  // streams let standard input be read as fast as a file.
  std::ios::sync_with_stdio(false);
  return marlin::marlin_main(argc, argv);
}
