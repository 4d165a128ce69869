#include "kernels/nested_kernel.h"

#include <iostream>

#include "kernels/kernel_container.h"
#include "kernels/parameter_lines.h"

namespace marlin {

namespace {

// Each level of nesting is a level of recursion while reading and while
// evaluating; a bound keeps hostile input from exhausting the stack.
constexpr int max_nesting = 200;
// Per thread: each reader counts its own levels.
thread_local int nesting = 0;

struct nesting_guard {
  nesting_guard() {
    if (nesting >= max_nesting) fail_reading("ERROR: Kernel definitions are nested too deeply.");
    ++nesting;
  }
  ~nesting_guard() { --nesting; }
  nesting_guard(const nesting_guard&) = delete;
  nesting_guard& operator=(const nesting_guard&) = delete;
};

}  // namespace

std::unique_ptr<kernel> read_nested_kernel(std::istream& in) {
  nesting_guard guard;
  skip_rest_of_line(in);
  kernel_container container;
  in >> container;
  return container.take_kernel();
}

void write_missing_kernel(std::ostream& out) {
  out << "# not defined" << std::endl;
  out << "type null" << std::endl;
}

}  // namespace marlin
