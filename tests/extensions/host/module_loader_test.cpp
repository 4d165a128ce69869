// Loading modules by path, as a host does.

#include "host/module_loader.h"

#include <gtest/gtest.h>

namespace {

// Builds each module from a path under MARLIN_MODULE_DIR and reads the result from loaded(),
// entry() and error(), since a failed load leaves an object to query.
TEST(ModuleLoader, MissingFileIsReported) {
  marlin::host::module m(std::string(MARLIN_MODULE_DIR) + "/no_such_module.so");
  EXPECT_FALSE(m.loaded());
  EXPECT_EQ(m.entry(), nullptr);
  EXPECT_FALSE(m.error().empty());
}

TEST(ModuleLoader, LibraryWithoutEntryIsReported) {
  marlin::host::module m(std::string(MARLIN_MODULE_DIR) + "/libmarlin_host.so");
  EXPECT_FALSE(m.loaded());
  // The text must name the symbol, which tells a library lacking it from a missing file.
  EXPECT_NE(m.error().find("mexFunction"), std::string::npos);
}

TEST(ModuleLoader, ModuleEntryIsFound) {
  marlin::host::module m(std::string(MARLIN_MODULE_DIR) + "/volume_filter.so");
  ASSERT_TRUE(m.loaded()) << m.error();
  mxArray* out[1] = {nullptr};
  // With no inputs the module stops at its argument check, so the entry is proved callable without
  // valid data.
  const auto r = marlin::host::host_call(m.entry(), 1, out, 0, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Bad number of input/output arguments.");
}

}  // namespace
