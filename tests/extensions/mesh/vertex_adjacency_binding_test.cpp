// vertex_adjacency through the stand-in host: argument messages in order,
// outputs by count, warnings through the host, and every allocation and
// creation failure without a leak.

#include <gtest/gtest.h>

#include <limits>

#include "extensions/mesh/mesh_fixtures.h"
#include "extensions/mesh/mesh_host.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::call_module;
using marlin::test::cell_values;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_scalar;
using marlin::test::values_of;

// Calls the module with a vertex count V and a T x 3 matrix of 1-based corners, mostly through
// helpers that also expect no leak. The outputs, in order, are a V x 2 cell array of neighbour
// counts and lists, a row of the vertices in no triangle, and a cell array with the triangle
// numbers of each vertex. Warnings collect in the host across calls, so they are cleared before
// each test and again wherever a whole list is compared.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

std::string message(int nlhs, const std::vector<const mxArray*>& in) {
  return marlin::test::message_of("vertex_adjacency", nlhs, in);
}

class VertexAdjacencyBinding : public ::testing::Test {
 protected:
  void SetUp() override { marlin::host::clear_warnings(); }
  // Faults are cleared before the counts are compared, so that no plan outlives its test. The
  // body's own arrays are already gone by then.
  void TearDown() override {
    marlin::host::clear_faults();
    EXPECT_EQ(marlin::host::live_arrays(), arrays_);
    EXPECT_EQ(marlin::host::live_blocks(), blocks_);
  }
  // Baselines taken at construction, before the body creates its inputs.
  std::size_t arrays_ = marlin::host::live_arrays();
  std::size_t blocks_ = marlin::host::live_blocks();
};

// The order is output and input counts, then classes and the size of V, then the value of V, the
// shape of the triangles and last their corners. Calls with two faults at once show which check
// comes first.
TEST_F(VertexAdjacencyBinding, ArgumentMessagesInOrder) {
  const array_ptr v = make_scalar(4);
  const array_ptr tri = make_array(mxDOUBLE_CLASS, {1, 3}, {1, 2, 3});
  const std::string count = "Bad number of input/output arguments.";
  const std::string type = "Input arguments must be of type double.";
  const std::string vertices = "Bad number of coordinates given.";
  const std::string size = "Bad size of triangles argument";
  EXPECT_EQ(message(1, {v.get()}), count);
  EXPECT_EQ(message(1, {v.get(), tri.get(), tri.get()}), count);
  EXPECT_EQ(message(4, {v.get(), tri.get()}), count);
  // Counts before classes.
  const array_ptr text = marlin::test::array_ptr(mxCreateString("x"));
  EXPECT_EQ(message(4, {text.get(), tri.get()}), count);

  const array_ptr single_v = make_array(mxSINGLE_CLASS, {1, 1}, {4});
  const array_ptr int_tri = make_array(mxINT32_CLASS, {1, 3}, {1, 2, 3});
  // A V that is not one element gets the message about type, not the one about its value; an empty
  // V does too.
  const array_ptr two = make_array(mxDOUBLE_CLASS, {1, 2}, {4, 4});
  const array_ptr none = make_array(mxDOUBLE_CLASS, {0, 0});
  EXPECT_EQ(message(1, {single_v.get(), tri.get()}), type);
  EXPECT_EQ(message(1, {v.get(), int_tri.get()}), type);
  EXPECT_EQ(message(1, {two.get(), tri.get()}), type);
  EXPECT_EQ(message(1, {none.get(), tri.get()}), type);
  // Classes before the value of V.
  const array_ptr bad_v = make_scalar(0);
  EXPECT_EQ(message(1, {bad_v.get(), int_tri.get()}), type);

  // Unlike adjacency_unpack, which truncates 3.9, this module refuses a fractional V. 10000001 is
  // just past the upper limit, while infinity and NaN must fail without being converted.
  for (double bad : {0.0, 3.5, -1.0, 10000001.0, inf, nan}) {
    const array_ptr b = make_scalar(bad);
    EXPECT_EQ(message(1, {b.get(), tri.get()}), vertices) << bad;
  }
  const array_ptr most = make_scalar(10000000);
  const array_ptr wide = make_array(mxDOUBLE_CLASS, {1, 4}, {1, 2, 3, 4});
  // It has three columns, so only its third dimension is wrong.
  const array_ptr cube = make_array(mxDOUBLE_CLASS, {1, 3, 2}, {1, 2, 3, 1, 2, 3});
  EXPECT_EQ(message(1, {bad_v.get(), wide.get()}), vertices);  // V before the triangles
  EXPECT_EQ(message(1, {v.get(), wide.get()}), size);
  EXPECT_EQ(message(1, {v.get(), cube.get()}), size);
  // 4.5 lies above V = 4 and is refused, although cutting off the fraction would give a valid
  // corner.
  const array_ptr over = make_array(mxDOUBLE_CLASS, {1, 3}, {1, 2, 4.5});
  EXPECT_EQ(message(1, {v.get(), over.get()}), "Bad triangles argument.");
  // The same V and triangles used above are accepted, so each refusal came from the argument that
  // was changed.
  EXPECT_EQ(message(1, {v.get(), tri.get()}), "");
}

TEST_F(VertexAdjacencyBinding, OutputsByCountAndWarningsThroughTheHost) {
  // Vertex 3 is in no triangle: bad, and warned about.
  const array_ptr v = make_scalar(4);
  const array_ptr tri = make_array(mxDOUBLE_CLASS, {2, 3}, {1, 4, 2, 2, 4, 3});
  // The first output is set even for nlhs 0, where a MEX function may still return one value.
  for (int nlhs = 0; nlhs <= 3; ++nlhs) {
    marlin::host::clear_warnings();
    const auto o = call_module("vertex_adjacency", nlhs, {v.get(), tri.get()});
    ASSERT_TRUE(o.result.ok) << o.result.message;
    const mxArray* n = o.at(0);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(mxIsCell(n));
    EXPECT_EQ(dims_of(n), (std::vector<mwSize>{4, 2}));
    const auto items = cell_values(n);
    // (1,2,4), (4,2,3): vertex 2 has pairs (4,1), (3,4), walked back from 1.
    EXPECT_EQ(items[4 + 1], (std::vector<double>{3, 4, 1}));
    // Vertex 3 lies only in (4, 2, 3), so its list is the single pair that follows it in the
    // triangle, 4 and then 2. Element 2 holds the matching count.
    EXPECT_EQ(items[4 + 2], (std::vector<double>{4, 2}));
    EXPECT_EQ(items[2], (std::vector<double>{2}));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dims_of(mxGetCell(n, i)), (std::vector<mwSize>{1, 1}));
    // Outputs that were not asked for must stay null; the host would not expect them.
    EXPECT_EQ(o.at(1) != nullptr, nlhs >= 2);
    EXPECT_EQ(o.at(2) != nullptr, nlhs >= 3);
    if (nlhs >= 2) {
      EXPECT_TRUE(mxIsDouble(o.at(1)));
      // All four vertices lie in a triangle, so the list is empty, with size 0 x 0 and not 1 x 0.
      EXPECT_EQ(values_of(o.at(1)), std::vector<double>{});
      EXPECT_EQ(dims_of(o.at(1)), (std::vector<mwSize>{0, 0}));
    }
    if (nlhs >= 3) {
      EXPECT_EQ(dims_of(o.at(2)), (std::vector<mwSize>{4, 1}));
      // Triangle numbers are 1-based. Vertices 2 and 4 share the edge between the two triangles
      // and so list both.
      EXPECT_EQ(cell_values(o.at(2)), (std::vector<std::vector<double>>{{1}, {1, 2}, {2}, {1, 2}}));
      EXPECT_EQ(dims_of(mxGetCell(o.at(2), 0)), (std::vector<mwSize>{1, 1}));
    }
    const std::vector<std::string> expected = {"Trying to resolve neighbors for vertex 1...",
                                               "Trying to resolve neighbors for vertex 2...",
                                               "Trying to resolve neighbors for vertex 3...",
                                               "Trying to resolve neighbors for vertex 4..."};
    // No vertex is surrounded by triangles, so each has an open ring to resolve and warns once, in
    // vertex order. The number of outputs makes no difference.
    EXPECT_EQ(marlin::host::warnings(), expected);
  }
}

TEST_F(VertexAdjacencyBinding, BadListAndEmptyTriangleRows) {
  const array_ptr v = make_scalar(5);
  const array_ptr tri = make_array(mxDOUBLE_CLASS, {1, 3}, {1, 2, 4});
  const auto o = call_module("vertex_adjacency", 3, {v.get(), tri.get()});
  ASSERT_TRUE(o.result.ok);
  // With V = 5 and the one triangle (1, 2, 4), vertices 3 and 5 are left without a triangle.
  EXPECT_EQ(values_of(o.at(1)), (std::vector<double>{3, 5}));
  EXPECT_EQ(dims_of(o.at(1)), (std::vector<mwSize>{1, 2}));
  // A vertex in no triangle still gets an element, a 1 x 0 row, so callers can index the cell
  // array by vertex.
  EXPECT_EQ(dims_of(mxGetCell(o.at(2), 2)), (std::vector<mwSize>{1, 0}));
  const auto& w = marlin::host::warnings();
  // Searched for, not compared as a whole, because other vertices warn in this call too.
  EXPECT_NE(std::find(w.begin(), w.end(), "Invalid neighborhood for vertex 5; cutting back."),
            w.end());
}

TEST_F(VertexAdjacencyBinding, EveryAllocationAndCreationFailureEndsInItsMessage) {
  // Vertex 3 is bad, so the bad list has data to be reached.
  const array_ptr v = make_scalar(4);
  const array_ptr tri = make_array(mxDOUBLE_CLASS, {1, 3}, {1, 2, 4});
  const std::vector<const mxArray*> in = {v.get(), tri.get()};
  // Asks for all three outputs, so the steps that build the optional ones are reached. What a run
  // created is destroyed before returning, since fault_messages then checks that nothing stays
  // alive.
  const std::set<std::string> got = marlin::test::fault_messages([&] {
    mxArray* out[3] = {nullptr, nullptr, nullptr};
    const auto m = marlin::test::mesh_module("vertex_adjacency").entry();
    const auto r = marlin::host::host_call(m, 3, out, 2, in.data());
    for (mxArray* a : out)
      if (a != nullptr) mxDestroyArray(a);
    return r;
  });
  // The numbered messages run through all four vertices: vertex 3 needs its triangle list array
  // even though no triangle uses it.
  const std::set<std::string> expected = {
      "Error allocating memory to store neighbors list.",
      "Error allocating memory to store number of neighbors list.",
      "Error allocating memory for cell array.",
      "Error allocating space for bad neighbors list.",
      "Error allocating memory for supplementary cell array.",
      "Error allocating triangle list array for vertex 1.",
      "Error allocating triangle list array for vertex 2.",
      "Error allocating triangle list array for vertex 3.",
      "Error allocating triangle list array for vertex 4.",
      "Cannot allocate number of neighbors scalar.",
      "Cannot allocate list of neighbors array.",
      "Error getting double pointer to store neighbors.",
      "Error allocating output array for bad neighbors list.",
      // Reading the inputs' data fails too.
      "Bad number of coordinates given.",
      "Bad triangles argument.",
  };
  // A message missing from the sweep fails as surely as an unexpected one, so a new allocation
  // with its own message has to be added to the set.
  EXPECT_EQ(got, expected);
}

}  // namespace
