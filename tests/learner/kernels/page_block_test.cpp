#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <memory>
#include <utility>

#include "kernels/page_block.h"

namespace marlin {

namespace {

// Resident bytes of this process.
long long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

TEST(PageBlock, StartsZeroHoldsWhatIsWrittenAndMovesOwnership) {
  const std::size_t n = (std::size_t{1} << 20) + 3;
  page_block a(n);
  ASSERT_TRUE(a);
  for (std::size_t i = 0; i < n; i += 4096) EXPECT_EQ(a.get()[i], 0.0) << i;
  EXPECT_EQ(a.get()[n - 1], 0.0);
  a.get()[0] = 1.5;
  a.get()[n - 1] = -2.5;
  double* const at = a.get();
  page_block b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), at);
  EXPECT_EQ(b.get()[0], 1.5);
  EXPECT_EQ(b.get()[n - 1], -2.5);
  page_block c;
  c = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(c.get()[n - 1], -2.5);
  c.reset();
  EXPECT_FALSE(c);
  EXPECT_FALSE(page_block(0));
}

// The allocator keeps large blocks freed after one of its own mapped blocks
// was freed; a page block's pages leave the process with it all the same.
TEST(PageBlock, FreedPagesLeaveTheProcess) {
  const std::size_t n = std::size_t{16} << 17;  // 16 MB of doubles
  {
    auto raise_threshold = std::make_unique_for_overwrite<double[]>(n);
    raise_threshold[0] = 1;
  }
  const long long before = resident_bytes();
  page_block block(n);
  ASSERT_TRUE(block);
  for (std::size_t i = 0; i < n; i += 512) block.get()[i] = 1.0;
  const long long written = resident_bytes();
  EXPECT_GT(written - before, 15LL << 20);
  block.reset();
  EXPECT_LT(resident_bytes() - before, 1LL << 20);
}

}  // namespace

}  // namespace marlin
