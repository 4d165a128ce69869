// vertex_locate through the stand-in host: argument messages in order, the
// host function "sort" called by name (and replaced by broken ones), outputs
// by count, and every allocation and creation failure without a leak.

#include <gtest/gtest.h>

#include "extensions/mesh/mesh_fixtures.h"
#include "extensions/mesh/mesh_host.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::call_module;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_cells;
using marlin::test::values_of;

// Runs the module with nlhs outputs and hands back the text of its error.
std::string message(int nlhs, const std::vector<const mxArray*>& in) {
  return marlin::test::message_of("vertex_locate", nlhs, in);
}

// Holds one valid set of inputs and the host's counts of live arrays and blocks. A test swaps
// single inputs or host functions, and TearDown then checks that the calls left nothing allocated,
// including those that ended in an error.
class VertexLocateBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    marlin::host::clear_warnings();
    const marlin::test::mesh m = marlin::test::icosphere(1);
    const mwSize C = static_cast<mwSize>(m.points.size());
    source = make_array(mxDOUBLE_CLASS, {C, 3}, m.point_matrix());
    triangles = make_array(mxDOUBLE_CLASS, {static_cast<mwSize>(m.triangles.size()), 3},
                           m.triangle_matrix());
    // One list for each of the 42 source vertices, with three entries, the shortest length that is
    // accepted.
    refs = make_cells(C, 1, std::vector<std::vector<double>>(m.points.size(), {1, 2, 3}));
    // A source vertex, a triangle's centroid, and the origin.
    const auto& t = m.triangles[5];
    // A 3 x 3 matrix stored by columns: target i has its coordinates at i, 3 + i and 6 + i. The
    // loop fills 1, 4 and 7 with the centroid, and the zeros left at 2, 5 and 8 are the origin.
    std::vector<double> p = {m.points[3][0], 0, 0, m.points[3][1], 0, 0, m.points[3][2], 0, 0};
    for (int k = 0; k < 3; ++k)
      p[3 * k + 1] = (m.points[t[0]][k] + m.points[t[1]][k] + m.points[t[2]][k]) / 3;
    target = make_array(mxDOUBLE_CLASS, {3, 3}, p);
    // Counted last, so the four inputs belong to the baseline. They are still alive in TearDown,
    // since the fixture's members are destroyed after it.
    arrays_ = marlin::host::live_arrays();
    blocks_ = marlin::host::live_blocks();
  }
  // Faults and replaced functions live in the host, not in the fixture, so they are undone here
  // before they can reach the next test.
  void TearDown() override {
    marlin::host::clear_faults();
    marlin::host::restore_builtin_functions();
    EXPECT_EQ(marlin::host::live_arrays(), arrays_);
    EXPECT_EQ(marlin::host::live_blocks(), blocks_);
  }
  // Borrowed pointers in argument order; the fixture keeps ownership.
  std::vector<const mxArray*> inputs() const {
    return {target.get(), source.get(), triangles.get(), refs.get()};
  }
  std::size_t arrays_ = 0, blocks_ = 0;
  array_ptr target, source, triangles, refs;
};

TEST_F(VertexLocateBinding, ArgumentMessagesInOrder) {
  const std::string count = "Bad number of input/output arguments.";
  const std::string type = "Bad argument type. Must be (double, double, double, cell).";
  const std::string dims = "Bad number of dims on coordinate/triangle lists.";
  // A valid argument list with one entry replaced, so a message can be put down to that entry
  // alone.
  auto with = [&](std::size_t i, const mxArray* a) {
    auto in = inputs();
    in[i] = a;
    return in;
  };
  EXPECT_EQ(message(3, inputs()), count);
  EXPECT_EQ(message(1, {target.get(), source.get(), triangles.get()}), count);
  const array_ptr single = make_array(mxSINGLE_CLASS, {3, 3});
  const array_ptr cube = make_array(mxDOUBLE_CLASS, {3, 3, 2});
  const array_ptr two_columns = make_array(mxDOUBLE_CLASS, {3, 2});
  // A cell array in a matrix slot counts as a wrong type, while a double array with three
  // dimensions passes the type check and fails on its dims.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(message(1, with(i, single.get())), type) << i;
    EXPECT_EQ(message(1, with(i, refs.get())), type) << i;
    EXPECT_EQ(message(1, with(i, cube.get())), dims) << i;
  }
  EXPECT_EQ(message(1, with(3, source.get())), type);
  // Types of all four before any shape.
  auto mixed = with(0, cube.get());
  mixed[3] = source.get();
  EXPECT_EQ(message(1, mixed), type);
  EXPECT_EQ(message(1, with(0, two_columns.get())), "Target coordinates must be Cx3 matrix.");
  EXPECT_EQ(message(1, with(1, two_columns.get())), "Source coordinates must be Cx3 matrix.");
  EXPECT_EQ(message(1, with(2, two_columns.get())), "Triangles must be a Tx3 matrix.");
  // 41 lists against 42 source vertices.
  const array_ptr few = make_cells(41, 1, std::vector<std::vector<double>>(41, {1, 2, 3}));
  EXPECT_EQ(message(1, with(3, few.get())),
            "Number of triangle reference lists must match with coordinates.");
  const array_ptr short_list = make_cells(42, 1, std::vector<std::vector<double>>(42, {1, 2}));
  EXPECT_EQ(message(1, with(3, short_list.get())), "Bad cell contents (reference list entry).");
  const array_ptr holes = make_cells(42, 1, std::vector<std::vector<double>>(42, {1, 2, 3}), {40});
  EXPECT_EQ(message(1, with(3, holes.get())), "Bad cell contents (reference list).");
}

TEST_F(VertexLocateBinding, LocatesThroughTheHostSort) {
  int sorts = 0;
  // Fetched before the name is registered again; looked up inside the wrapper, it would find the
  // wrapper itself and never end.
  const marlin::host::host_function builtin = marlin::host::find_function("sort");
  marlin::host::register_function("sort",
                                  [&](int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
                                    ++sorts;
                                    EXPECT_EQ(nlhs, 2);
                                    EXPECT_EQ(nrhs, 1);
                                    EXPECT_TRUE(mxIsInt32(prhs[0]));
                                    // One value to sort for each of the 80 source triangles.
                                    EXPECT_EQ(dims_of(prhs[0]), (std::vector<mwSize>{80, 1}));
                                    builtin(nlhs, plhs, nrhs, prhs);
                                  });
  // With nlhs = 0 the first output is still delivered, as for a call whose result is not assigned.
  for (int nlhs = 0; nlhs <= 2; ++nlhs) {
    marlin::host::clear_warnings();
    const auto o = call_module("vertex_locate", nlhs, inputs());
    ASSERT_TRUE(o.result.ok) << o.result.message;
    EXPECT_EQ(dims_of(o.at(0)), (std::vector<mwSize>{3, 1}));
    const std::vector<double> t = values_of(o.at(0));
    // This target is a source vertex, shared by several triangles, so any valid number will do.
    // The centroid below lies inside triangle index 5, which is number 6.
    EXPECT_GT(t[0], 0);
    EXPECT_EQ(t[1], 6);  // the triangle of the centroid
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(marlin::host::warnings(), std::vector<std::string>{"No match found for vertex 3."});
    EXPECT_EQ(o.at(1) != nullptr, nlhs == 2);
    if (nlhs == 2) {
      // Column-major again: u is in uv[0] to uv[2] and v in uv[3] to uv[5]. The centroid is s0 +
      // e1/3 + e2/3, hence 1/3 for both; the target without a match has zeros.
      EXPECT_EQ(dims_of(o.at(1)), (std::vector<mwSize>{3, 2}));
      const std::vector<double> uv = values_of(o.at(1));
      EXPECT_EQ(uv[2], 0);
      EXPECT_EQ(uv[5], 0);
      EXPECT_NEAR(uv[1], 1.0 / 3, 1e-12);
      EXPECT_NEAR(uv[4], 1.0 / 3, 1e-12);
    }
  }
  // One sort in each of the three calls, whatever the number of outputs.
  EXPECT_EQ(sorts, 3);
}

TEST_F(VertexLocateBinding, ABrokenOrFailingSortEndsTheCall) {
  marlin::host::register_function("sort", [](int, mxArray* plhs[], int, const mxArray* prhs[]) {
    // The size is right and just the class is wrong. Both arrays still have to be freed after the
    // refusal, which TearDown checks through the live counts.
    plhs[0] = mxCreateDoubleMatrix(80, 1, mxREAL);  // wrong class
    plhs[1] = mxCreateDoubleMatrix(80, 1, mxREAL);
    (void)prhs;
  });
  EXPECT_EQ(message(2, inputs()), "Bad result from host function sort.");
  marlin::host::register_function(
      "sort", [](int, mxArray*[], int, const mxArray*[]) { mexErrMsgTxt("sort: broken."); });
  // An error raised inside the host function reaches the caller with its own text.
  EXPECT_EQ(message(2, inputs()), "sort: broken.");
}

TEST_F(VertexLocateBinding, EveryAllocationAndCreationFailureEndsInItsMessage) {
  const auto in = inputs();
  const auto entry = marlin::test::mesh_module("vertex_locate").entry();
  const std::set<std::string> got = marlin::test::fault_messages([&] {
    // Reset for each run, so the loop below destroys just what this run returned.
    mxArray* out[2] = {nullptr, nullptr};
    const auto r = marlin::host::host_call(entry, 2, out, 4, in.data());
    for (mxArray* a : out)
      if (a != nullptr) mxDestroyArray(a);
    return r;
  });
  // Compared for equality: each message listed must have turned up, and no other one may.
  const std::set<std::string> expected = {
      "Error allocating memory for uint32 triangles list.",
      "Error allocating memory for uint32 triangle back reference lists.",
      "Error allocating output: list of triangle indices.",
      "Error allocating memory for quad list of source coordinates.",
      "Error getting pointer to memory for quad list of source coordinates.",
      "Error allocating memory for sorted quad list of source coordinates.",
      "Error allocating memory for quad list sort pointers.",
      // Failures inside "sort", and reading the inputs' data.
      "sort: out of memory.",
      "Bad result from host function sort.",
      "Bad argument type. Must be (double, double, double, cell).",
      "Bad cell contents (reference list entry).",
  };
  EXPECT_EQ(got, expected);
}

}  // namespace
