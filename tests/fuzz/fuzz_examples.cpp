// The example reader on arbitrary bytes, in each layout: the first byte picks
// a preamble (dense, sparse, targets or multipliers by position, a delimiter,
// a known dimension). A set that reads is written and read back (the written text
// must read to as many examples), then scaled.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "fuzz_support.h"

using namespace marlin;

namespace {

const char* const preambles[] = {
    "",
    "format sparse\n",
    "format yx\n",
    "format xya\n",
    "format ayx\n",
    "delimiter ','\n",
    "format xy\ndelimiter ';'\n",
    "dimension 3\n",
    "format sparse\ndimension 4\n",
    "number 5\ndimension 2\nformat yxa\n",
};

bool read_set(const std::string& text, example_set& set) {
  std::istringstream in(text);
  try {
    in >> set;
  } catch (const general_exception&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  marlin::fuzz::quiet_console quiet;
  const std::size_t count = sizeof preambles / sizeof preambles[0];
  const std::string text =
      std::string(preambles[data[0] % count]) +
      std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  example_set set;
  if (!read_set(text, set)) return 0;
  std::ostringstream written;
  written << set;
  example_set again;
  if (!read_set(written.str(), again) || again.size() != set.size()) std::abort();
  set.scale(data[0] & 0x80 ? 1 : 0);
  return 0;
}
