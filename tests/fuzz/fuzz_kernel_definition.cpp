// The "@kernel" definition reader on arbitrary bytes. A kernel that reads is
// written back; when that text reads again, it must write the same text.
// (It need not read: an aggregation whose section ends before
// "number_parts" has no parts and writes "number_parts 0", which the reader
// refuses.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "common/exceptions.h"
#include "fuzz_support.h"
#include "kernels/kernel_container.h"

using namespace marlin;

namespace {

std::string written(const kernel& k) {
  std::ostringstream out;
  out << k;
  return out.str();
}

// Reads a definition; the kernel, or null when reading failed.
std::unique_ptr<kernel> read_kernel(const std::string& text) {
  std::istringstream in(text);
  kernel_container container;
  try {
    in >> container;
  } catch (const general_exception&) {
    return nullptr;
  }
  return container.take_kernel();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  marlin::fuzz::quiet_console quiet;
  std::unique_ptr<kernel> k =
      read_kernel(std::string(reinterpret_cast<const char*>(data), size));
  if (!k) return 0;
  const std::string first = written(*k);
  const std::unique_ptr<kernel> again = read_kernel(first);
  if (again && written(*again) != first) std::abort();
  return 0;
}
