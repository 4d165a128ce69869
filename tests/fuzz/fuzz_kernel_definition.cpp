// The "@kernel" definition reader on arbitrary bytes; a kernel that reads is
// written back, and its writer's text must read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "common/exceptions.h"
#include "fuzz_support.h"
#include "kernels/kernel_container.h"

namespace {

// Reads a definition; the kernel, or null when reading failed.
std::unique_ptr<kernel> read_kernel(const std::string& text) {
  std::istringstream in(text);
  kernel_container container;
  try {
    in >> container;
  } catch (const general_exception&) {
    delete container.kernel;
    return nullptr;
  }
  return std::unique_ptr<kernel>(container.get_kernel());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  marlin::fuzz::quiet_console quiet;
  std::unique_ptr<kernel> k =
      read_kernel(std::string(reinterpret_cast<const char*>(data), size));
  if (!k) return 0;
  std::ostringstream written;
  written << *k;
  // The writer's text begins with its own "@kernel" heading line.
  std::string text = written.str();
  const std::size_t heading = text.find("@kernel");
  if (heading != std::string::npos) text = text.substr(heading + 7);
  if (!read_kernel(text)) std::abort();
  return 0;
}
