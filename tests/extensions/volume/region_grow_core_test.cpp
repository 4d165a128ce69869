// grow_region without a host, against a plain breadth-first fill written
// here from the flags' neighbourhoods, for every flag; the front lists
// growing from a tiny start; and every allocation failure.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <random>
#include <vector>

#include "volume/region_grow.h"
#include "volume/volume_grid.h"
#include "volume_test_support.h"

namespace marlin::ext {
namespace {

namespace msg = region_grow_message;
using test::volume::counting_allocator;
using test::volume::dims_t;
using test::volume::owned_array;
using test::volume::test_factory;

// Checks grow_region against an independent fill, with counting_allocator and test_factory
// standing in for a host. breadth_first_fill() spreads from the seeds one voxel at a time and asks
// joins() which neighbours the flag connects, and its result must equal the library's on random
// volumes. Further tables cover fills worked by hand and refused arguments. The last two tests
// call fill_levels directly with a tiny starting capacity and make chosen allocations fail,
// checking that scratch memory is given back.
bool joins(double flag, int dx, int dy, int dz) {
  // Each step is -1, 0 or 1, so s counts the axes that change: 1 for a shared face, 2 for an edge,
  // 3 for a corner. Flag 1 thus joins 6 neighbours, flag 2 joins 18 and flag 3 all 26.
  const int s = std::abs(dx) + std::abs(dy) + std::abs(dz);
  if (flag == 1) return s == 1;
  if (flag == 2) return s <= 2;
  if (flag == 3) return true;
  // The tests above match whole numbers exactly, so 1.5 and 2.5 also end up here and stay within
  // the slice. Above 5 the in-slice diagonals count, giving 8 neighbours; otherwise there are 4.
  // So 2.5 acts like 4, and 5.5 like 6.
  return dz == 0 && (flag > 5 || s == 1);
}

// s is the 0-based start and must lie inside the volume, since it is used as an index at once. v
// is column-major with x running fastest.
std::vector<std::uint8_t> breadth_first_fill(const std::vector<std::uint8_t>& v, std::size_t x,
                                             std::size_t y, std::size_t z, const std::size_t s[3],
                                             double flag) {
  std::vector<std::uint8_t> filled(v.size(), 0);
  std::deque<std::size_t> queue;
  auto at = [&](std::size_t i, std::size_t j, std::size_t k) { return i + x * (j + y * k); };
  // An unset start ends the fill before any seeding, even if a column flag would find set voxels
  // in other slices.
  if (!v[at(s[0], s[1], s[2])]) return filled;
  // Only exactly 5 and 7 seed the whole column; 5.5 and 6.5 start from the single voxel.
  const bool column = flag == 5 || flag == 7;
  for (std::size_t k = 0; k < z; ++k) {
    // Each slice needs its own seed for the column flags, because joins() never crosses slices for
    // them.
    if ((column || k == s[2]) && v[at(s[0], s[1], k)]) {
      filled[at(s[0], s[1], k)] = 1;
      queue.push_back(at(s[0], s[1], k));
    }
  }
  while (!queue.empty()) {
    const std::size_t p = queue.front();
    queue.pop_front();
    // Undoes at(): in a 3x3x2 volume, 13 gives i = 1, j = 1, k = 1. The values are signed so that
    // stepping below 0 gives -1, which the bounds test catches, instead of wrapping to a huge
    // index.
    const long i = static_cast<long>(p % x), j = static_cast<long>(p / x % y),
               k = static_cast<long>(p / (x * y));
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0 && dz == 0) || !joins(flag, dx, dy, dz)) continue;
          const long a = i + dx, b = j + dy, c = k + dz;
          if (a < 0 || b < 0 || c < 0 || a >= static_cast<long>(x) || b >= static_cast<long>(y) ||
              c >= static_cast<long>(z))
            continue;
          const std::size_t q = at(static_cast<std::size_t>(a), static_cast<std::size_t>(b),
                                   static_cast<std::size_t>(c));
          if (v[q] && !filled[q]) {
            // Marked when queued, not when taken out, so a voxel reached from several sides enters
            // the queue once.
            filled[q] = 1;
            queue.push_back(q);
          }
        }
  }
  return filled;
}

// v must hold exactly as many values as dims multiply to, in column-major order; the copy runs
// over all of v without checking.
owned_array logical_volume(const dims_t& dims, const std::vector<std::uint8_t>& v) {
  owned_array a(class_id::logical, dims);
  std::copy(v.begin(), v.end(), a.at<std::uint8_t>());
  return a;
}

// Fractions are included because the flag is a double and the ones between whole numbers have
// meanings of their own: 1.5, 2.5 and 4.5 must behave as 4, and 5.5 and 6.5 as 6.
const double flags[] = {1, 2, 3, 4, 5, 6, 7, 1.5, 2.5, 4.5, 5.5, 6.5, 7};

TEST(RegionGrowCore, MatchesBreadthFirstFillForEveryFlag) {
  std::mt19937 gen(17);
  const dims_t shapes[] = {{13, 12, 11}, {21, 18}, {1, 50}, {50, 1},
                           {12, 11, 2},  {2, 12, 13}, {1, 15, 14}, {9, 9, 9}};
  for (const dims_t& dims : shapes) {
    // A 2-D shape counts as a single slice.
    const std::size_t x = dims[0], y = dims[1], z = dims.size() > 2 ? dims[2] : 1;
    for (double density : {0.35, 0.6, 0.85}) {
      std::bernoulli_distribution on(density);
      std::vector<std::uint8_t> v(x * y * z);
      for (auto& e : v) e = on(gen);
      // One volume serves all flags and trials at this density, so grow_region must leave its
      // input unchanged for the later comparisons to hold.
      owned_array volume = logical_volume(dims, v);
      for (double flag : flags) {
        for (int trial = 0; trial < 3; ++trial) {
          const std::size_t s[3] = {gen() % x, gen() % y, gen() % z};
          // 0.9 above the voxel's 1-based position still denotes it.
          const double start[3] = {s[0] + 1.0 + (s[0] + 1 < x ? 0.9 : 0), s[1] + 1.0,
                                   s[2] + 1.0 + (s[2] + 1 < z ? 0.5 : 0)};
          SCOPED_TRACE(testing::Message() << x << "x" << y << "x" << z << " density " << density
                                          << " flag " << flag << " start " << s[0] << ","
                                          << s[1] << "," << s[2]);
          counting_allocator memory;
          test_factory arrays;
          const region_grow_result r = grow_region(volume.view, start, flag, memory, arrays);
          ASSERT_EQ(r.error, nullptr);
          // Checked while the result still exists, so the scratch memory must be gone by the time
          // grow_region returns.
          EXPECT_EQ(memory.live, 0);
          // The output has three dimensions even for a 2-D input: {21, 18} comes back as {21, 18,
          // 1}.
          EXPECT_EQ(r.filled.dims, (dims_t{x, y, z}));
          const std::vector<std::uint8_t> expected = breadth_first_fill(v, x, y, z, s, flag);
          const auto* got = r.filled.as<std::uint8_t>();
          ASSERT_EQ(std::vector<std::uint8_t>(got, got + v.size()), expected);
          std::size_t n = 0;
          for (std::uint8_t e : expected) n += e;
          EXPECT_EQ(r.count, n);
        }
      }
    }
  }
}

// start is 1-based, and filled uses the same order as v. The expected count is summed from filled.
struct fixture_case {
  const char* name;
  dims_t dims;
  std::vector<std::uint8_t> v;
  double start[3];
  double flag;
  std::vector<std::uint8_t> filled;
};

TEST(RegionGrowCore, HandWorkedCases) {
  // 3x3x2: slice 0 then slice 1, each three columns of three.
  const std::vector<std::uint8_t> two_slices = {1, 1, 0, 0, 0, 0, 0, 1, 1,
                                                0, 1, 0, 0, 1, 0, 0, 0, 0};
  // With flag 3 the fill passes from slice 1 to the far pair in slice 0 across an edge; flag 1
  // lacks that step and stops at 4 voxels. In the last row 2.9 is truncated to voxel 2, which
  // fills the first run of two; rounding it to 3 would hit an unset voxel and fill nothing.
  const fixture_case rows[] = {
      {"unset start: nothing", {3, 3, 2}, two_slices, {3, 1, 1}, 3, std::vector<std::uint8_t>(18)},
      {"flag 4 stays in the start slice", {3, 3, 2}, two_slices, {2, 1, 1}, 4,
       {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"flag 6 takes the in-slice diagonal", {3, 3, 2}, two_slices, {2, 1, 1}, 6,
       {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"flag 5 fills each slice from the column", {3, 3, 2}, two_slices, {2, 1, 1}, 5,
       {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {"flag 3 crosses slices and back", {3, 3, 2}, two_slices, {1, 1, 1}, 3,
       {1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {"flag 1 crosses slices face to face", {3, 3, 2}, two_slices, {1, 1, 1}, 1,
       {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {"2-D flag 1: four neighbours", {3, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 2, 1}, 1,
       {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"2-D flag 2: eight neighbours", {3, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 2, 1}, 2,
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"2-D flag 3: eight neighbours", {3, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 2, 1}, 3,
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"flag 2.5 is flag 4", {3, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 2, 1}, 2.5,
       {0, 0, 0, 0, 1, 0, 0, 0, 0}},
      {"flag 5.5 is flag 6", {3, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 2, 1}, 5.5,
       {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"start 2.9 denotes voxel 2", {9, 1}, {1, 1, 0, 1, 1, 1, 0, 1, 1}, {2.9, 1, 1}, 1,
       {1, 1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const fixture_case& c : rows) {
    SCOPED_TRACE(c.name);
    owned_array volume = logical_volume(c.dims, c.v);
    counting_allocator memory;
    test_factory arrays;
    const region_grow_result r = grow_region(volume.view, c.start, c.flag, memory, arrays);
    ASSERT_EQ(r.error, nullptr);
    const auto* got = r.filled.as<std::uint8_t>();
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + c.v.size()), c.filled);
    std::size_t n = 0;
    for (std::uint8_t e : c.filled) n += e;
    EXPECT_EQ(r.count, n);
    EXPECT_EQ(memory.live, 0);
  }
}

TEST(RegionGrowCore, ArgumentMessagesInOrder) {
  owned_array v = logical_volume({3, 3, 2}, std::vector<std::uint8_t>(18, 1));
  owned_array seven = logical_volume({7, 1}, std::vector<std::uint8_t>(7, 1));
  // Same shape as the valid volume, so only the class can be the reason for refusal.
  owned_array uint8_volume(class_id::uint8, {3, 3, 2});
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  struct row {
    const owned_array* volume;
    double start[3];
    double flag;
    const char* message;
  };
  // The NaN start is paired with flag 9, which is invalid too, and must still report the start, so
  // the start is checked first. The starts at {3, 3, 2} show that the extent itself is allowed.
  const row rows[] = {
      {&seven, {1, 1, 1}, 1, msg::bad_arguments},
      {&uint8_volume, {1, 1, 1}, 1, msg::bad_arguments},
      {&v, {0.5, 1, 1}, 1, msg::bad_start},
      {&v, {3.01, 1, 1}, 1, msg::bad_start},
      {&v, {1, 1, 2.5}, 1, msg::bad_start},
      {&v, {1, nan, 1}, 9, msg::bad_start},
      {&v, {1, 1, inf}, 1, msg::bad_start},
      {&v, {3, 3, 2}, 7.5, msg::bad_flag},
      {&v, {1, 1, 1}, 0.99, msg::bad_flag},
      {&v, {1, 1, 1}, nan, msg::bad_flag},
      {&v, {1, 1, 1}, inf, msg::bad_flag},
      {&v, {3, 3, 2}, 7, nullptr},
      {&v, {1, 1, 1}, 1, nullptr},
  };
  for (const row& r : rows) {
    counting_allocator memory;
    test_factory arrays;
    // EXPECT_STREQ treats two null pointers as equal, so nullptr in the table means the call must
    // succeed.
    EXPECT_STREQ(grow_region(r.volume->view, r.start, r.flag, memory, arrays).error, r.message)
        << r.start[0] << " " << r.start[1] << " " << r.start[2] << " flag " << r.flag;
  }
}

// Fronts that start with room for one entry grow level by level and give
// the same fill as a fill with ample room.
TEST(RegionGrowCore, FrontsGrowAsALevelNeeds) {
  std::mt19937 gen(5);
  const std::size_t n = 16;
  volume_grid::padded_grid g;
  ASSERT_TRUE(volume_grid::make_padded_grid(n, n, n, g));
  std::bernoulli_distribution on(0.7);
  std::vector<std::uint8_t> v(n * n * n);
  for (auto& e : v) e = on(gen);
  // The seed used below is the corner voxel, which the random draw might have left unset.
  v[0] = 1;
  std::ptrdiff_t offsets[26];
  std::size_t k = 0;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx || dy || dz) offsets[k++] = volume_grid::linear_offset(g, {dx, dy, dz});
  const std::uint32_t seed = static_cast<std::uint32_t>(g.index(0, 0, 0));
  std::vector<std::uint8_t> ample(g.total()), tiny(g.total());
  volume_grid::copy_into_padded(v.data(), g, ample.data());
  volume_grid::copy_into_padded(v.data(), g, tiny.data());
  // The caller marks the seed as filled with 2 in both copies, as fill_levels is handed seeds that
  // already carry the mark.
  ample[seed] = tiny[seed] = 2;
  counting_allocator memory;
  const region_grow_parts::fill_result a = region_grow_parts::fill_levels(
      ample.data(), &seed, 1, offsets, 26, g.total(), memory);
  // The allocator is shared by both fills, so its count is noted here to measure the second one
  // alone.
  const int calls_ample = memory.calls;
  const region_grow_parts::fill_result t =
      region_grow_parts::fill_levels(tiny.data(), &seed, 1, offsets, 26, 1, memory);
  ASSERT_TRUE(a.ok);
  ASSERT_TRUE(t.ok);
  EXPECT_GT(memory.calls - calls_ample, 4);  // it did grow
  // The padded arrays are compared whole, so the marks left behind must agree everywhere and not
  // just in number.
  EXPECT_EQ(tiny, ample);
  EXPECT_EQ(t.filled, a.filled);
  // About 2867 of the 4096 voxels are set at this density; the bound rules out a seed that got
  // stuck in a small pocket, where little growth would be needed.
  EXPECT_GT(t.filled, 1000u);
  EXPECT_EQ(memory.live, 0);
  // A growth that fails ends the fill, and frees both fronts.
  for (int fail = 3; fail <= 6; ++fail) {
    // A fresh copy each time, because a fill leaves its marks in the array, even one that stops
    // early.
    std::vector<std::uint8_t> again(g.total());
    volume_grid::copy_into_padded(v.data(), g, again.data());
    again[seed] = 2;
    counting_allocator failing;
    failing.fail_at = fail;
    EXPECT_FALSE(
        region_grow_parts::fill_levels(again.data(), &seed, 1, offsets, 26, 1, failing).ok);
    EXPECT_EQ(failing.live, 0);
  }
}

TEST(RegionGrowCore, EveryFailureHasItsMessageAndFreesEverything) {
  owned_array v = logical_volume({4, 3, 3}, std::vector<std::uint8_t>(36, 1));
  const double start[3] = {1, 1, 1};
  // Allocations in order: padded copy, seeds, the two fronts.
  const char* const messages[] = {msg::allocating_copy, msg::allocating_fronts,
                                  msg::allocating_fronts, msg::allocating_fronts};
  // fail_at counts from 1, hence i + 1. Flag 5 takes the path that seeds the whole column, and
  // each failure must report the message of its own step with nothing left allocated.
  for (int i = 0; i < 4; ++i) {
    counting_allocator memory;
    memory.fail_at = i + 1;
    test_factory arrays;
    EXPECT_STREQ(grow_region(v.view, start, 5, memory, arrays).error, messages[i]) << i + 1;
    EXPECT_EQ(memory.live, 0);
  }
  counting_allocator memory;
  test_factory arrays;
  // The output comes from the array factory and not from the allocator, so its failure is
  // triggered separately.
  arrays.fail_at = 1;
  EXPECT_STREQ(grow_region(v.view, start, 1, memory, arrays).error, msg::creating_output);
}

}  // namespace
}  // namespace marlin::ext
