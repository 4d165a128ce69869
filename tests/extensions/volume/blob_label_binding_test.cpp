// blob_label through our host, loaded from blob_label.so: argument checks,
// the silent defaults of k and m, the four outputs as host arrays, and
// every allocation and creation failure without a leak.

#include <gtest/gtest.h>

#include <limits>

#include "volume_test_support.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_scalar;
using marlin::test::values_of;
using marlin::test::volume::call;
using marlin::test::volume::message_of;
using marlin::test::volume::messages_under_faults;
using marlin::test::volume::outcome;

const char* const bad_count = "Bad number of input/output arguments.";
const char* const bad_volume = "Invalid argument type or dimension.";
const double nan = std::numeric_limits<double>::quiet_NaN();

class BlobLabelBinding : public marlin::test::volume::host_test {};

// Most of the cases need one output, so that is the default; the message is empty when the call
// succeeds.
std::string blob_message(const std::vector<const mxArray*>& in, int nlhs = 1) {
  return message_of("blob_label", in, nlhs);
}

TEST_F(BlobLabelBinding, ArgumentMessages) {
  array_ptr v = make_array(mxLOGICAL_CLASS, {2, 2, 2}, {1, 0, 0, 0, 0, 0, 0, 1});
  // Seven set elements of the right class are refused, while the eight of v pass, so the size is
  // the reason. The double volume has eight elements and the text ten, which leaves their class as
  // the reason.
  array_ptr seven = make_array(mxLOGICAL_CLASS, {7, 1}, std::vector<double>(7, 1));
  array_ptr as_double = make_array(mxDOUBLE_CLASS, {2, 2, 2}, std::vector<double>(8, 1));
  array_ptr four_d = make_array(mxLOGICAL_CLASS, {2, 2, 2, 2}, std::vector<double>(16, 1));
  array_ptr text{mxCreateString("abcdefghij")};
  array_ptr k = make_scalar(2);
  struct row {
    std::vector<const mxArray*> in;
    int nlhs;
    const char* message;
  };
  // Zero requested outputs are accepted like four, and five are refused before the volume matters.
  // No inputs at all is a count error too.
  const row rows[] = {
      {{}, 1, bad_count},
      {{v.get()}, 5, bad_count},
      {{seven.get()}, 1, bad_volume},
      {{as_double.get()}, 1, bad_volume},
      {{four_d.get()}, 1, bad_volume},
      {{text.get()}, 1, bad_volume},
      {{v.get()}, 0, ""},
      {{v.get()}, 4, ""},
      {{v.get(), k.get(), k.get(), text.get(), text.get()}, 4, ""},  // further inputs ignored
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(blob_message(rows[i].in, rows[i].nlhs), rows[i].message) << "row " << i;
}

// A 3x3x3 volume whose labels differ under every code: (0,0,0), (1,1,0)
// an edge away, (0,0,1) a face away, and (2,2,1) a corner from (1,1,0).
array_ptr probe_volume() {
  std::vector<double> v(27, 0);
  // The set voxels are indices 0, 4, 9 and 17. In that order their labels are 1 2 1 3 under code
  // 1, 1 1 1 2 under code 2, all 1 under code 3, 1 2 3 4 under code 4 and 1 1 2 3 under code 5.
  // Moving a voxel can make two codes agree, and the tests that tell codes apart by their labels
  // would then prove nothing.
  v[0] = v[1 + 3 * 1] = v[9] = v[2 + 3 * 2 + 9] = 1;
  return make_array(mxLOGICAL_CLASS, {3, 3, 3}, v);
}

std::vector<double> labels_with(const std::vector<const mxArray*>& in) {
  // The labels are the second output, so two are requested. An empty vector stands for a failed
  // call.
  outcome o = call("blob_label", in, 2);
  EXPECT_TRUE(o.result.ok) << o.result.message;
  return o.result.ok ? values_of(o.out[1].get()) : std::vector<double>{};
}

TEST_F(BlobLabelBinding, UnusableConnectivityIsSilentlyTwo) {
  array_ptr v = probe_volume();
  const std::vector<double> code2 = labels_with({v.get()});
  // Comes first because the comparisons below rely on it: equal labels point to code 2 only if the
  // other codes give different ones.
  for (double k : {1.0, 3.0, 4.0, 5.0}) {
    array_ptr kk = make_scalar(k);
    EXPECT_NE(labels_with({v.get(), kk.get()}), code2) << "code " << k;
  }
  // Two kinds of k are gathered here. 7, NaN and 0.99 are out of range, and the single, the pair
  // and the text have the wrong class or shape, so these fall back to 2. 2.49 and 1.5 are valid
  // and round to 2.
  array_ptr two = make_scalar(2), seven = make_scalar(7), nan_k = make_scalar(nan),
            low = make_scalar(0.99), single = make_array(mxSINGLE_CLASS, {1, 1}, {1}),
            pair = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 1}), text{mxCreateString("1")},
            edge = make_scalar(2.49), top = make_scalar(1.5);
  EXPECT_EQ(labels_with({v.get(), two.get()}), code2);
  for (const mxArray* k : {seven.get(), nan_k.get(), low.get(), single.get(), pair.get(),
                           text.get(), edge.get(), top.get()}) {
    EXPECT_EQ(labels_with({v.get(), k}), code2);
  }
  // The outer edges of rounding: 1.49 still means code 1 and 4.5 already means code 5.
  array_ptr one = make_scalar(1), just_below = make_scalar(1.49);
  EXPECT_EQ(labels_with({v.get(), just_below.get()}), labels_with({v.get(), one.get()}));
  array_ptr five = make_scalar(5), from = make_scalar(4.5);
  EXPECT_EQ(labels_with({v.get(), from.get()}), labels_with({v.get(), five.get()}));
}

TEST_F(BlobLabelBinding, MinimumSizeAndItsDefault) {
  // 4x2: a column of three and a single voxel; half the count is 4.
  array_ptr v = make_array(mxLOGICAL_CLASS, {4, 2}, {1, 1, 1, 0, 0, 0, 0, 1});
  // Code 1 is needed here: the single voxel touches the end of the column diagonally, so a code
  // that joins in-slice diagonals would merge the two into one cluster of 4.
  array_ptr k = make_scalar(1);
  struct row {
    double m;
    std::vector<double> sizes;
  };
  // m = 4 is half of the eight voxels and still valid, so it drops both clusters. 4.5 is past half
  // and, like 0, 0.99 and NaN, is replaced by the default, which keeps the single voxel.
  const row rows[] = {{1, {3, 1}}, {2.9, {3}}, {3, {3}}, {4, {}},
                      {4.5, {3, 1}}, {0, {3, 1}}, {0.99, {3, 1}}, {nan, {3, 1}}};
  for (const row& r : rows) {
    array_ptr m = make_scalar(r.m);
    outcome o = call("blob_label", {v.get(), k.get(), m.get()}, 1);
    ASSERT_TRUE(o.result.ok) << o.result.message;
    EXPECT_EQ(values_of(o.out[0].get()), r.sizes) << "m = " << r.m;
    // The sizes form a row vector, 1 x 0 when no cluster is kept.
    EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{1, static_cast<mwSize>(r.sizes.size())}));
  }
}

TEST_F(BlobLabelBinding, FourOutputsAsHostArrays) {
  // 4x3, code 1 (four neighbours in 2-D), m = 2: {0,1}, {3,7,11,10}, {8}.
  array_ptr v =
      make_array(mxLOGICAL_CLASS, {4, 3}, {1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1});
  // m = 2 drops the lone voxel 8, which then has label 0 and no row in l. The two clusters left
  // have sizes 2 and 4 and labels 1 and 2.
  array_ptr k = make_scalar(1), m = make_scalar(2);
  outcome o = call("blob_label", {v.get(), k.get(), m.get()}, 4);
  ASSERT_TRUE(o.result.ok) << o.result.message;
  EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
  EXPECT_EQ(values_of(o.out[0].get()), (std::vector<double>{2, 4}));
  EXPECT_EQ(mxGetClassID(o.out[1].get()), mxUINT32_CLASS);
  EXPECT_EQ(dims_of(o.out[1].get()), (std::vector<mwSize>{4, 3}));
  EXPECT_EQ(values_of(o.out[1].get()),
            (std::vector<double>{1, 1, 0, 2, 0, 0, 0, 2, 0, 0, 2, 2}));
  // l: x, y, z, label in scan order.
  EXPECT_EQ(dims_of(o.out[2].get()), (std::vector<mwSize>{6, 4}));
  // The matrix is stored column by column: six x values, six y, six z, six labels, all coordinates
  // counted from 1. Voxel 10 is the fifth row: x = 10 % 4 + 1 = 3, y = 10 / 4 + 1 = 3, z = 1,
  // label 2.
  EXPECT_EQ(values_of(o.out[2].get()),
            (std::vector<double>{1, 2, 4, 4, 3, 4, 1, 1, 1, 2, 3, 3, 1, 1, 1, 1, 1, 1,
                                 1, 1, 2, 2, 2, 2}));
  ASSERT_TRUE(mxIsCell(o.out[3].get()));
  EXPECT_EQ(dims_of(o.out[3].get()), (std::vector<mwSize>{1, 2}));
  // Each cell holds the coordinates of one cluster as a matrix of three columns, without the label
  // column since the cell index already gives it. The voxels keep their scan order.
  const mxArray* c1 = mxGetCell(o.out[3].get(), 0);
  const mxArray* c2 = mxGetCell(o.out[3].get(), 1);
  ASSERT_NE(c1, nullptr);
  ASSERT_NE(c2, nullptr);
  EXPECT_EQ(values_of(c1), (std::vector<double>{1, 2, 1, 1, 1, 1}));
  EXPECT_EQ(values_of(c2), (std::vector<double>{4, 4, 3, 4, 1, 2, 3, 3, 1, 1, 1, 1}));

  // Asking for the sizes alone must give the same answer as asking for all four outputs.
  outcome one = call("blob_label", {v.get(), k.get(), m.get()}, 1);
  ASSERT_TRUE(one.result.ok);
  EXPECT_EQ(values_of(one.out[0].get()), (std::vector<double>{2, 4}));
  // A 3-D label volume keeps three extents.
  array_ptr cube = make_array(mxLOGICAL_CLASS, {2, 3, 4}, std::vector<double>(24, 1));
  // k and m are left out, so the defaults apply; all 24 voxels touch and share label 1.
  outcome c = call("blob_label", {cube.get()}, 2);
  ASSERT_TRUE(c.result.ok);
  EXPECT_EQ(dims_of(c.out[1].get()), (std::vector<mwSize>{2, 3, 4}));
  EXPECT_EQ(values_of(c.out[1].get()), std::vector<double>(24, 1));
}

TEST_F(BlobLabelBinding, NoClustersGiveEmptyOutputs) {
  // No values are given, so all voxels are 0. The label volume keeps its full size, while the
  // per-cluster and per-voxel outputs have an extent of 0 and the four columns of l remain.
  array_ptr v = make_array(mxLOGICAL_CLASS, {3, 3});
  outcome o = call("blob_label", {v.get()}, 4);
  ASSERT_TRUE(o.result.ok) << o.result.message;
  EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{1, 0}));
  EXPECT_EQ(values_of(o.out[1].get()), std::vector<double>(9, 0));
  EXPECT_EQ(dims_of(o.out[2].get()), (std::vector<mwSize>{0, 4}));
  EXPECT_EQ(dims_of(o.out[3].get()), (std::vector<mwSize>{1, 0}));
}

TEST_F(BlobLabelBinding, EveryFailureReportsItsMessageWithoutLeaks) {
  array_ptr v = probe_volume();
  // With four outputs the set is searched for these messages; the calls below compare the whole
  // set, so there a new message fails the test.
  const std::set<std::string> four = messages_under_faults("blob_label", {v.get()}, 4);
  for (const char* m :
       {"Error allocating next cluster voxel list.", "Error allocating clustered volume.",
        "Error creating output argument cs.", "Error creating output argument cv.",
        "Error creating output argument l.", "Error creating output argument c.",
        "Error creating output cell contents in argument c."}) {
    EXPECT_TRUE(four.count(m)) << m;
  }
  // With one output the label slices are temporary memory. (An input whose
  // data cannot be reached is refused as an argument.)
  const std::set<std::string> one = messages_under_faults("blob_label", {v.get()}, 1);
  EXPECT_EQ(one, (std::set<std::string>{"Error allocating temporary memory",
                                        "Error allocating next cluster voxel list.",
                                        "Error creating output argument cs.",
                                        "Invalid argument type or dimension."}));
  // With the last argument true the outcome is a single message for all failures, in place of the
  // specific ones above.
  const std::set<std::string> by_error = messages_under_faults("blob_label", {v.get()}, 4, true);
  EXPECT_EQ(by_error, (std::set<std::string>{"Out of memory."}));
}

}  // namespace
