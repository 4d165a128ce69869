// unpack_neighbours and pack_neighbours without a host: the round trip on
// the largest icosphere, every cut point and random corruptions of a small
// stream (each buffer exactly as long as the stream, so that a read past its
// end shows under the sanitizers), and the word for neighbour 0.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "extensions/mesh/mesh_fixtures.h"
#include "mesh/adjacency_pack.h"
#include "mesh/adjacency_unpack.h"
#include "mesh/vertex_adjacency.h"

namespace {

using marlin::ext::class_id;
using marlin::ext::heap_allocator;
using marlin::ext::plain_cell_source;
using marlin::ext::plain_cells;
using marlin::ext::typed_array;
using marlin::test::plain_arrays;

using rows = std::vector<std::vector<double>>;

// Calls the cores directly, with plain containers in place of host objects. The helpers unpack and
// pack run a core and copy its result into a plain struct while the arrays behind it are still
// alive; neighbour_cells builds the input for packing from lists. Most tests start from `small`,
// whose five lists pack into 17 words. For corrupted streams expected_outcome works out the answer
// separately, and the core must agree with it.
struct unpacked {
  std::string error;
  // One row per vertex in each; both stay empty, and used stays 0, when error is set.
  rows counts, lists;
  double used = 0;
};

unpacked unpack(const std::vector<std::uint32_t>& stream, std::size_t vertices) {
  // Exactly as many words as the stream has, on the heap.
  std::unique_ptr<std::uint32_t[]> words(
      new std::uint32_t[stream.size() + (stream.empty() ? 1 : 0)]);
  std::copy(stream.begin(), stream.end(), words.get());
  plain_cells cells;
  plain_arrays arrays;
  const auto r =
      marlin::ext::unpack_neighbours(words.get(), stream.size(), vertices, cells, arrays);
  unpacked u;
  u.error = r.error;
  if (!r.error.empty()) return u;
  // Elements are in column-major order: the count of vertex v is at v and its list at vertices +
  // v.
  const auto& a = cells.at(r.neighbours);
  for (std::size_t v = 0; v < vertices; ++v) {
    u.counts.push_back(a.items[v]);
    u.lists.push_back(a.items[vertices + v]);
  }
  // Read out here because `arrays` goes out of scope on return.
  u.used = *r.used.as<double>();
  return u;
}

struct packed {
  std::string error;
  std::vector<std::uint32_t> stream;
};

// On failure the stream stays empty and only the error is set. On success the words are copied,
// since the local `arrays` ends with this call.
packed pack(const plain_cell_source& cells) {
  heap_allocator memory;
  plain_arrays arrays;
  const auto r = marlin::ext::pack_neighbours(cells, memory, arrays);
  packed p;
  p.error = r.error;
  if (r.error.empty()) {
    EXPECT_EQ(r.stream.dims[0], 1u);
    p.stream.assign(r.stream.as<std::uint32_t>(), r.stream.as<std::uint32_t>() + r.stream.numel());
  }
  return p;
}

// Fills column 1 with the matching counts, the form unpacking gives back, although packing takes
// its counts from the lists in column 2.
plain_cell_source neighbour_cells(const rows& lists) {
  plain_cell_source c(lists.size(), 2);
  for (std::size_t v = 0; v < lists.size(); ++v) {
    c.set_row(v, {static_cast<double>(lists[v].size())});
    c.set_row(lists.size() + v, lists[v]);
  }
  return c;
}

TEST(NeighbourStreamCore, LargestIcosphereRoundTripsExactly) {
  const marlin::test::mesh m = marlin::test::icosphere(7);
  const std::size_t V = m.points.size();
  ASSERT_EQ(V, 163842u);
  const std::vector<double> corners = m.triangle_matrix();
  heap_allocator memory;
  plain_cells cells;
  plain_arrays arrays;
  // The mesh is closed, so any warning fails the test through the callback. The const_cast only
  // fits the corners to typed_array's pointer.
  const auto adjacency = marlin::ext::build_vertex_neighbours(
      V,
      typed_array{class_id::float64, {m.triangles.size(), 3}, const_cast<double*>(corners.data())},
      1, memory, cells, arrays, [](const std::string&) { FAIL(); });
  ASSERT_EQ(adjacency.error, "");
  const auto& a = cells.at(adjacency.neighbours);
  const packed p = pack(marlin::test::source_of(a));
  ASSERT_EQ(p.error, "");
  // V counts and one word per neighbour: each edge twice.
  EXPECT_EQ(p.stream.size(), V + 2 * (V + m.triangles.size() - 2));
  const unpacked u = unpack(p.stream, V);
  ASSERT_EQ(u.error, "");
  EXPECT_EQ(u.used, static_cast<double>(p.stream.size()));
  // ASSERT stops at the first vertex that differs instead of printing up to 163842 failures.
  for (std::size_t v = 0; v < V; ++v) {
    ASSERT_EQ(u.lists[v], a.items[V + v]) << v;
    ASSERT_EQ(u.counts[v], a.items[v]) << v;
  }
}

// Vertex 2 has neighbour 0 (a vertex in no triangle).
const rows small = {{2, 3, 4}, {0}, {1, 4}, {3, 1, 2, 5}, {4, 1}};

TEST(NeighbourStreamCore, PacksCountsThenNumbersMinusOne) {
  const packed p = pack(neighbour_cells(small));
  ASSERT_EQ(p.error, "");
  // Vertex by vertex: 3 | 1 2 3, then 1 | 4294967295, then 2 | 0 3, then 4 | 2 0 1 4, then 2 | 3
  // 0. Neighbour 0 less one is -1, stored as the largest word.
  const std::vector<std::uint32_t> expected = {3, 1, 2, 3, 1, 4294967295u, 2, 0, 3,
                                               4, 2, 0, 1, 4, 2,           3, 0};
  EXPECT_EQ(p.stream, expected);
  std::vector<std::uint32_t> padded = p.stream;
  padded.resize(20, 0);  // 4 V words at least
  const unpacked u = unpack(padded, 5);
  ASSERT_EQ(u.error, "");
  EXPECT_EQ(u.lists, small);
  EXPECT_EQ(u.counts, (rows{{3}, {1}, {2}, {4}, {2}}));
  // The three padding words are not counted as used.
  EXPECT_EQ(u.used, 17);
}

TEST(NeighbourStreamCore, EveryCutPointEndsInAStreamMessage) {
  std::vector<std::uint32_t> stream = pack(neighbour_cells(small)).stream;
  // Starts at 0, so the empty stream is tried as well.
  for (std::size_t cut = 0; cut < stream.size(); ++cut) {
    const std::vector<std::uint32_t> head(stream.begin(), stream.begin() + cut);
    EXPECT_EQ(unpack(head, 5).error,
              cut < 20 ? "Neighbors stream too short." : "Too little data in stream.")
        << cut;
  }
  // The section is 17 words, but 4 V words are needed: padding makes it whole.
  stream.resize(20, 7);
  const unpacked u = unpack(stream, 5);
  EXPECT_EQ(u.error, "");
  EXPECT_EQ(u.used, 17);
  EXPECT_EQ(u.lists, small);
}

// The outcome the stream format implies, worked out word by word.
std::string expected_outcome(const std::vector<std::uint32_t>& s, std::size_t V, double& used) {
  if (s.size() < 4 * V) return "Neighbors stream too short.";
  // total starts at V because every vertex has a count word even with no neighbours; at is the
  // index of the next count. Both have 64 bits, so large counts cannot wrap the sum.
  std::uint64_t total = V, at = 0;
  for (std::size_t v = 0; v < V; ++v) {
    total += s[at];
    // Checked before at moves on. total includes the count words of the vertices still to come, so
    // while it fits in s the next s[at] is in range. For `small` total runs 8, 9, 11, 15, 17 while
    // at runs 4, 6, 9, 14, 17.
    if (total > s.size()) return "Too little data in stream.";
    at += std::uint64_t{s[at]} + 1;
  }
  used = static_cast<double>(total);
  return "";
}

TEST(NeighbourStreamCore, RandomCorruptionsNeverReadPastTheEnd) {
  const std::vector<std::uint32_t> stream = pack(neighbour_cells(small)).stream;
  // A fixed seed gives the same trials on each run, so a trial number in a failure can be
  // reproduced.
  std::mt19937 random(14);
  const std::uint32_t specials[] = {0,           1,           2,           17,
                                    0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u};
  std::size_t failures = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<std::uint32_t> s = stream;
    // Lengths 20 to 25 meet the 4 * 5 minimum, so the outcome depends on the counts alone.
    s.resize(20 + random() % 6, 0);
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      // Half the words are drawn from the specials, which include both sides of the sign bit and
      // the 32-bit maximum. The others are 0 to 7, small enough that a changed count often shifts
      // the later boundaries yet still fits.
      const std::uint32_t word = random() % 2 ? specials[random() % 8] : random() % 8;
      s[random() % s.size()] = word;
    }
    double used = 0;
    const std::string expected = expected_outcome(s, 5, used);
    const unpacked u = unpack(s, 5);
    ASSERT_EQ(u.error, expected) << trial;
    if (expected.empty()) {
      EXPECT_EQ(u.used, used);
    } else {
      ++failures;
    }
  }
  EXPECT_GT(failures, 100u);  // the corruptions reach the error path often
}

TEST(NeighbourStreamCore, HugeCountsAreTooLittleData) {
  for (std::uint32_t count : {0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFDu, 10u}) {
    std::vector<std::uint32_t> s(12, 0);
    s[0] = 1;
    // Word 2 is the count of vertex 2, after 1 | 0. The section needs 3 + 1 + count words: 14 for
    // a count of 10, against twelve present. 0xFFFFFFFD would wrap a 32-bit sum to 1 and pass.
    s[2] = count;
    EXPECT_EQ(unpack(s, 3).error, "Too little data in stream.") << count;
  }
}

TEST(NeighbourStreamCore, PackRejectsRowsNoWordHolds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Lists must hold 1 to 36 finite values. The last two rows fail once one is subtracted:
  // 4294967296 is just above the largest word and -2147483649 just below the smallest signed
  // 32-bit value.
  const std::vector<double> bad_rows[] = {{},
                                          std::vector<double>(37, 1.0),
                                          {1, nan},
                                          {std::numeric_limits<double>::infinity()},
                                          {4294967297.0},
                                          {-2147483648.0}};
  for (const auto& row : bad_rows) {
    rows lists = small;
    lists[2] = row;
    EXPECT_EQ(pack(neighbour_cells(lists)).error, "Invalid neighbors cell array.");
  }
  // The widest values a word holds, and fractions truncated toward zero.
  rows lists = small;
  lists[2] = std::vector<double>(36, 4294967296.0);
  lists[3] = {-2147483647.0, 2.9, 0.5};
  const packed p = pack(neighbour_cells(lists));
  ASSERT_EQ(p.error, "");
  // Vertices 1 and 2 take 4 + 2 words, so the count of vertex 3 is word 6. Its 36 neighbours fill
  // words 7 to 42, which puts the count of vertex 4 at 43.
  EXPECT_EQ(p.stream[6], 36u);
  EXPECT_EQ(p.stream[7], 4294967295u);
  EXPECT_EQ(p.stream[43], 3u);
  // -2147483647 - 1 is the smallest signed 32-bit value, stored with its bits unchanged.
  EXPECT_EQ(p.stream[44], 0x80000000u);
  EXPECT_EQ(p.stream[45], 1u);
  EXPECT_EQ(p.stream[46], 0u);  // 0.5 - 1 truncates to 0
}

TEST(NeighbourStreamCore, PackReadsOnlyColumnTwo) {
  plain_cell_source c = neighbour_cells(small);
  c.set_row(0, {99});             // a count that disagrees
  plain_cell_source unset(5, 2);  // column 1 never set
  for (std::size_t v = 0; v < 5; ++v) unset.set_row(5 + v, small[v]);
  EXPECT_EQ(pack(c).stream, pack(neighbour_cells(small)).stream);
  EXPECT_EQ(pack(unset).stream, pack(neighbour_cells(small)).stream);
  plain_cell_source hole = neighbour_cells(small);
  plain_cell_source missing(5, 2);
  // Stops at four, leaving the list of vertex 5 unset.
  for (std::size_t v = 0; v < 4; ++v) missing.set_row(5 + v, small[v]);
  EXPECT_EQ(pack(missing).error, "Invalid neighbors cell array.");
  const std::int32_t ints[] = {1, 2};
  // Element 7 is the list of vertex 3. Its numbers are fine; its class, int32 and not double, gets
  // it refused.
  hole.set(7, class_id::int32, 1, 2, ints);
  EXPECT_EQ(pack(hole).error, "Invalid neighbors cell array.");
}

}  // namespace
