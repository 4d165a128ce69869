#include "kernels/kernel_copy.h"

#include <limits>
#include <sstream>
#include <string>

#include "common/console.h"
#include "kernels/kernel_container.h"

namespace marlin {

namespace {

std::string definition_of(const kernel& k) {
  std::ostringstream out;
  // Enough digits that every double reads back to itself.
  out.precision(std::numeric_limits<double>::max_digits10);
  k.output(out);
  return out.str();
}

}  // namespace

std::unique_ptr<kernel> copy_kernel(const kernel& k) {
  const std::string definition = definition_of(k);
  std::istringstream in(definition);
  kernel_container container;
  // The reader's notes (ignored parameters) are not for the console.
  std::ostringstream notes;
  console_redirect quiet(&notes);
  try {
    in >> container;
  } catch (...) {
    return nullptr;
  }
  if (!container.kernel || definition_of(*container.kernel) != definition) return nullptr;
  return std::move(container.kernel);
}

}  // namespace marlin
