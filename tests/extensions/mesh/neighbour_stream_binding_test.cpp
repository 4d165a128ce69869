// adjacency_pack and adjacency_unpack through the stand-in host: argument
// messages in order, the round trip of vertex_adjacency's output on an
// icosphere, cut streams, and every creation failure without a leak.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "extensions/mesh/mesh_fixtures.h"
#include "extensions/mesh/mesh_host.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::call_module;
using marlin::test::cell_values;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_cells;
using marlin::test::make_scalar;
using marlin::test::message_of;
using marlin::test::values_of;
using rows = std::vector<std::vector<double>>;

// Drives the two modules by name, mostly through message_of and call_module, which also expect no
// leak and no output left after an error. A packed stream holds, for each vertex in turn, its
// neighbour count and then that many vertex numbers less one. Unpacking needs the vertex count
// beside the stream and gives a V x 2 cell array, counts in column 1 and lists in column 2, and
// the number of words used. The fixture compares the host's live arrays and blocks before and
// after each test.
const std::string count = "Bad number of input/output arguments.";

class NeighbourStreamBinding : public ::testing::Test {
 protected:
  // The test body's locals are destroyed before this runs, so inputs held by array_ptr no longer
  // count. Faults are cleared first, to keep a plan left by a broken test out of the next one.
  void TearDown() override {
    marlin::host::clear_faults();
    EXPECT_EQ(marlin::host::live_arrays(), arrays_);
    EXPECT_EQ(marlin::host::live_blocks(), blocks_);
  }
  // Read when the fixture is constructed, before the body creates anything. Comparing with this
  // baseline rather than with zero keeps arrays left by earlier code from failing this test.
  std::size_t arrays_ = marlin::host::live_arrays();
  std::size_t blocks_ = marlin::host::live_blocks();
};

// A 1 x n uint32 row. The values pass through doubles, which hold every 32-bit word exactly,
// 4294967295 included.
array_ptr words(const std::vector<double>& w) {
  return make_array(mxUINT32_CLASS, {1, static_cast<mwSize>(w.size())}, w);
}

TEST_F(NeighbourStreamBinding, UnpackArgumentMessagesInOrder) {
  // Twelve words are 4 * 3, the shortest stream accepted for three vertices, so the calls below
  // get past the length check unless they are meant to fail it.
  const array_ptr s = words({1, 1, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0});
  const array_ptr v = make_scalar(3);
  EXPECT_EQ(message_of("adjacency_unpack", 1, {s.get(), v.get()}), count);
  EXPECT_EQ(message_of("adjacency_unpack", 3, {s.get(), v.get()}), count);
  EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get()}), count);
  EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get(), v.get(), v.get()}), count);
  const std::string type = "Input arguments must be of type uint32/double.";
  const array_ptr int_s = make_array(mxINT32_CLASS, {1, 12});
  const array_ptr single_v = make_array(mxSINGLE_CLASS, {1, 1}, {3});
  EXPECT_EQ(message_of("adjacency_unpack", 2, {int_s.get(), v.get()}), type);
  EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get(), single_v.get()}), type);
  // Both elements are a valid 3, so only the shape can be refused.
  const array_ptr two = make_array(mxDOUBLE_CLASS, {1, 2}, {3, 3});
  EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get(), two.get()}),
            "Number of vertices must be scalar.");
  // A fraction alone is not the reason for refusing 2.9: the next test passes 3.9, which is read
  // as 3. 2.9 lies below three vertices.
  for (double bad : {2.9, -1.0, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    const array_ptr b = make_scalar(bad);
    EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get(), b.get()}), "Invalid number of vertices.");
  }
  const array_ptr eleven = words(std::vector<double>(11, 0));
  EXPECT_EQ(message_of("adjacency_unpack", 2, {eleven.get(), v.get()}),
            "Neighbors stream too short.");
  // 1e300 is finite and passes the check on the number itself, then fails on length. The length
  // check must therefore hold for a V whose fourfold no integer type can represent.
  const array_ptr huge = make_scalar(1e300);
  EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get(), huge.get()}),
            "Neighbors stream too short.");
}

TEST_F(NeighbourStreamBinding, UnpackTruncatesVAndReportsTheWordsUsed) {
  // Three vertices, then words the caller reads on: 3.9 reads 3 vertices.
  const array_ptr s = words({2, 1, 4294967295.0, 0, 1, 0, 9, 9, 9, 9, 9, 9});
  // The words split as 2 | 1, 4294967295, then 0, then 1 | 0. Adding one to each number gives the
  // lists {2, 0}, {} and {1}, where the largest word wraps to neighbour 0. That is 3 counts and 3
  // neighbours, so 6 words are used and the nines stay unread.
  const array_ptr v = make_scalar(3.9);
  const auto o = call_module("adjacency_unpack", 2, {s.get(), v.get()});
  ASSERT_TRUE(o.result.ok) << o.result.message;
  EXPECT_EQ(dims_of(o.at(0)), (std::vector<mwSize>{3, 2}));
  EXPECT_EQ(cell_values(o.at(0)), (rows{{2}, {0}, {1}, {2, 0}, {}, {1}}));
  // cell_values gives an empty row for a missing element too, so the 1 x 0 size is checked apart.
  // Element 4 is 3 + 1, the list of vertex 2.
  EXPECT_EQ(dims_of(mxGetCell(o.at(0), 4)), (std::vector<mwSize>{1, 0}));
  EXPECT_EQ(values_of(o.at(1)), std::vector<double>{6});
}

TEST_F(NeighbourStreamBinding, PackArgumentMessagesInOrder) {
  const array_ptr c = make_cells(3, 2, {{2}, {1}, {1}, {2, 3}, {1}, {1}});
  EXPECT_EQ(message_of("adjacency_pack", 0, {c.get()}), count);
  EXPECT_EQ(message_of("adjacency_pack", 2, {c.get()}), count);
  EXPECT_EQ(message_of("adjacency_pack", 1, {c.get(), c.get()}), count);
  const std::string type = "Input argument must be of type MxN cell.";
  const array_ptr d = make_array(mxDOUBLE_CLASS, {3, 2});
  const mwSize cube[3] = {3, 2, 2};
  const array_ptr c3(mxCreateCellArray(3, cube));
  EXPECT_EQ(message_of("adjacency_pack", 1, {d.get()}), type);
  EXPECT_EQ(message_of("adjacency_pack", 1, {c3.get()}), type);
  // A 2 x 3 array has six elements, as a 3 x 2 one does, so a check on the element count alone
  // would let it through.
  const array_ptr c3cols = make_cells(2, 3, {{1}, {1}, {1}, {1}, {1}, {1}});
  EXPECT_EQ(message_of("adjacency_pack", 1, {c3cols.get()}), "Cell array must be Vx2 sized.");
  // Element 4, the list of vertex 2, is left unset.
  const array_ptr holes = make_cells(3, 2, {{2}, {1}, {1}, {2, 3}, {1}, {1}}, {4});
  EXPECT_EQ(message_of("adjacency_pack", 1, {holes.get()}), "Invalid neighbors cell array.");
  // 37 neighbours are one more than the longest list that packs, which is 36.
  const array_ptr long_row =
      make_cells(3, 2, {{2}, {1}, {1}, {2, 3}, std::vector<double>(37, 1), {1}});
  EXPECT_EQ(message_of("adjacency_pack", 1, {long_row.get()}), "Invalid neighbors cell array.");
  const auto o = call_module("adjacency_pack", 1, {c.get()});
  ASSERT_TRUE(o.result.ok);
  EXPECT_TRUE(mxIsUint32(o.at(0)));
  // The list {2, 3} becomes 2, 1, 2 and each {1} becomes 1, 0. The result has seven words and no
  // padding, so it is shorter than the twelve that unpacking asks for with three vertices.
  EXPECT_EQ(values_of(o.at(0)), (std::vector<double>{2, 1, 2, 1, 0, 1, 0}));
}

// The core test round-trips the largest icosphere; here a finer one than the
// hand cases, through all three modules.
TEST_F(NeighbourStreamBinding, IcosphereRoundTripsThroughTheHost) {
  // Level 5 gives 10242 vertices. With about six neighbours each, the stream is well over 4 V
  // words and needs no padding before it is unpacked.
  const marlin::test::mesh m = marlin::test::icosphere(5);
  const double V = static_cast<double>(m.points.size());
  const array_ptr v = make_scalar(V);
  const array_ptr tri =
      make_array(mxDOUBLE_CLASS, {static_cast<mwSize>(m.triangles.size()), 3}, m.triangle_matrix());
  const auto adjacency = call_module("vertex_adjacency", 1, {v.get(), tri.get()});
  ASSERT_TRUE(adjacency.result.ok);
  const auto packed = call_module("adjacency_pack", 1, {adjacency.at(0)});
  ASSERT_TRUE(packed.result.ok);
  const auto unpacked = call_module("adjacency_unpack", 2, {packed.at(0), v.get()});
  ASSERT_TRUE(unpacked.result.ok);
  // The words used must equal the whole length: nothing is left over after the last vertex.
  EXPECT_EQ(values_of(unpacked.at(1)),
            std::vector<double>{static_cast<double>(mxGetNumberOfElements(packed.at(0)))});
  EXPECT_EQ(cell_values(unpacked.at(0)), cell_values(adjacency.at(0)));
}

TEST_F(NeighbourStreamBinding, EveryCutPointThroughTheHost) {
  const array_ptr c = make_cells(3, 2, {{2}, {1}, {3}, {2, 3}, {1}, {1, 2, 3}});
  const auto packed = call_module("adjacency_pack", 1, {c.get()});
  const std::vector<double> full = values_of(packed.at(0));
  // Asserted, because the code below writes to word 3 and relies on nine words being there.
  ASSERT_EQ(full.size(), 9u);
  const array_ptr v = make_scalar(3);
  // Nine words already hold the whole section, yet lengths 9, 10 and 11 fail as well, because the
  // minimum of 4 * 3 words applies whatever the counts say.
  for (std::size_t cut = 0; cut < 12; ++cut) {
    std::vector<double> w(full.begin(), full.begin() + std::min(cut, full.size()));
    w.resize(cut, 0);
    const array_ptr s = words(w);
    EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get(), v.get()}),
              cut < 12 ? "Neighbors stream too short." : "");
  }
  // Twelve words hold the 9-word section; cutting its counts short of it fails.
  for (double count : {8.0, 2147483648.0, 4294967295.0}) {
    std::vector<double> w = full;
    w.resize(12, 0);
    // Word 3 is the count of vertex 2. With 8 the section needs 3 + 2 + 8 = 13 words, one more
    // than there are. The larger counts catch 32-bit sums: 5 + 4294967295 would wrap to 4 and seem
    // to fit.
    w[3] = count;
    const array_ptr s = words(w);
    EXPECT_EQ(message_of("adjacency_unpack", 2, {s.get(), v.get()}), "Too little data in stream.");
  }
}

TEST_F(NeighbourStreamBinding, EveryCreationFailureEndsInItsMessage) {
  const array_ptr s = words({2, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  const array_ptr v = make_scalar(3);
  const std::vector<const mxArray*> unpack_in = {s.get(), v.get()};
  const auto unpack_entry = marlin::test::mesh_module("adjacency_unpack").entry();
  // Outputs are destroyed inside the lambda because fault_messages compares the live arrays as
  // soon as it returns. A failed run leaves them null, hence the test before each destroy.
  const std::set<std::string> unpack_got = marlin::test::fault_messages([&] {
    mxArray* out[2] = {nullptr, nullptr};
    const auto r = marlin::host::host_call(unpack_entry, 2, out, 2, unpack_in.data());
    for (mxArray* a : out)
      if (a != nullptr) mxDestroyArray(a);
    return r;
  });
  // Equality works both ways: each message must be reached and no other may appear. Creations and
  // allocations that fail by the host's own error are checked inside fault_messages and add
  // nothing here.
  EXPECT_EQ(unpack_got,
            (std::set<std::string>{
                "Error creating Neighbors cell array.", "Error creating skip indicator.",
                "Error allocating skip indicator memory.", "Error creating neighbor list.",
                "Error allocating memory for neighbor list.",
                // the inputs' data
                "Invalid number of vertices.", "Too little data in stream."}));

  const array_ptr c = make_cells(3, 2, {{2}, {1}, {1}, {2, 3}, {1}, {1}});
  const std::vector<const mxArray*> pack_in = {c.get()};
  const auto pack_entry = marlin::test::mesh_module("adjacency_pack").entry();
  const std::set<std::string> pack_got = marlin::test::fault_messages([&] {
    mxArray* out[1] = {nullptr};
    const auto r = marlin::host::host_call(pack_entry, 1, out, 1, pack_in.data());
    if (out[0] != nullptr) mxDestroyArray(out[0]);
    return r;
  });
  // The last message is the one ill-formed lists get too; here it comes from a row whose data
  // cannot be read.
  EXPECT_EQ(pack_got,
            (std::set<std::string>{
                "Error allocating temporary array.", "Error creating neighbors stream.",
                "Error allocating neighbors stream memory.", "Invalid neighbors cell array."}));
}

}  // namespace
