// The "@parameters" reader on arbitrary bytes: it either reads or throws one
// of the reading exceptions, and never crashes.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common/exceptions.h"
#include "driver/parameter_reader.h"
#include "parameters/parameter_set.h"
#include "fuzz_support.h"

using namespace marlin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  marlin::fuzz::quiet_console quiet;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  parameter_set parameters;
  try {
    in >> parameters;
  } catch (const general_exception&) {
  }
  return 0;
}
