// region_grow through our host, loaded from region_grow.so: argument checks
// in order, the outputs, and every allocation failure without a leak.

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

// Calls region_grow through the test host with a logical volume, a 1-based start position and a
// connectivity flag, and checks what comes back: a message, or the filled volume and its voxel
// count. The first test runs a table of argument lists against the messages below, with an empty
// message meaning success. The second compares both outputs with fills worked out by hand, and the
// third makes allocations fail and collects the messages seen.
const char* const bad_count = "Bad number of input/output arguments.";
const char* const bad_arguments = "Invalid argument type or dimension.";
const char* const bad_start = "Bad start position given.";
const char* const bad_flag = "Invalid connectivity flag.";
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

class RegionGrowBinding : public marlin::test::volume::host_test {};

array_ptr row3(double x, double y, double z) {
  return make_array(mxDOUBLE_CLASS, {1, 3}, {x, y, z});
}

TEST_F(RegionGrowBinding, ArgumentMessagesInOrder) {
  array_ptr v = make_array(mxLOGICAL_CLASS, {3, 3, 2}, std::vector<double>(18, 1));
  // Eight elements in two dimensions are accepted further down, while the seven-element array
  // beside it is refused.
  array_ptr flat = make_array(mxLOGICAL_CLASS, {4, 2}, std::vector<double>(8, 1));
  array_ptr seven = make_array(mxLOGICAL_CLASS, {7, 1}, std::vector<double>(7, 1));
  array_ptr as_double = make_array(mxDOUBLE_CLASS, {3, 3, 2});
  array_ptr four_d = make_array(mxLOGICAL_CLASS, {2, 2, 2, 2});
  array_ptr start = row3(1, 1, 1), column = make_array(mxDOUBLE_CLASS, {3, 1}, {1, 1, 1});
  array_ptr two = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 1}),
            single = make_array(mxSINGLE_CLASS, {1, 3}, {1, 1, 1});
  array_ptr k = make_scalar(1), k_pair = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 1}),
            k_single = make_array(mxSINGLE_CLASS, {1, 1}, {1});
  // A start coordinate must lie between 1 and the extent before its fraction is dropped. So 3.5 is
  // refused for an extent of 3, although it would truncate to 3, while 3.9 is fine in the flat
  // volume, whose first extent is 4.
  array_ptr low = row3(0.5, 1, 1), high = row3(1, 3.5, 1), z_high = row3(1, 1, 3),
            nan_start = row3(1, nan, 1), inf_start = row3(inf, 1, 1), flat_z = row3(3.9, 2, 1),
            flat_z2 = row3(4, 2, 2);
  array_ptr k_high = make_scalar(7.5), k_low = make_scalar(0.5), k_nan = make_scalar(nan),
            k_inf = make_scalar(inf), k7 = make_scalar(7);
  struct row {
    // Borrowed pointers: the arrays declared above must outlive the table.
    std::vector<const mxArray*> in;
    int nlhs;
    const char* message;
  };
  const row rows[] = {
      {{v.get(), start.get()}, 1, bad_count},
      {{v.get(), start.get(), k.get(), k.get()}, 1, bad_count},
      {{v.get(), start.get(), k.get()}, 3, bad_count},
      {{seven.get(), start.get(), k.get()}, 1, bad_arguments},
      {{as_double.get(), start.get(), k.get()}, 1, bad_arguments},
      {{four_d.get(), start.get(), k.get()}, 1, bad_arguments},
      {{v.get(), two.get(), k.get()}, 1, bad_arguments},
      {{v.get(), single.get(), k.get()}, 1, bad_arguments},
      {{v.get(), start.get(), k_pair.get()}, 1, bad_arguments},
      {{v.get(), start.get(), k_single.get()}, 1, bad_arguments},
      {{v.get(), low.get(), k_high.get()}, 1, bad_start},  // start before flag
      {{v.get(), high.get(), k.get()}, 1, bad_start},
      {{v.get(), z_high.get(), k.get()}, 1, bad_start},
      {{v.get(), nan_start.get(), k.get()}, 1, bad_start},
      {{v.get(), inf_start.get(), k.get()}, 1, bad_start},
      {{flat.get(), flat_z.get(), k.get()}, 1, ""},  // a 2-D volume has z extent 1
      {{flat.get(), flat_z2.get(), k.get()}, 1, bad_start},
      {{v.get(), start.get(), k_high.get()}, 1, bad_flag},
      {{v.get(), start.get(), k_low.get()}, 1, bad_flag},
      {{v.get(), start.get(), k_nan.get()}, 1, bad_flag},
      {{v.get(), start.get(), k_inf.get()}, 1, bad_flag},
      {{v.get(), column.get(), k7.get()}, 2, ""},
      {{v.get(), start.get(), k.get()}, 0, ""},
  };
  // The three accepted rows ask for 1, 2 and 0 outputs, so the count output is optional and
  // calling without any output is allowed; asking for 3 is refused.
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(message_of("region_grow", rows[i].in, rows[i].nlhs), rows[i].message)
        << "row " << i;
}

// Flag 4 stays in the start slice and fills 2 voxels. Flags 5 and 7 also start from the same
// column in the other slice, which adds 2 more. Flag 3 goes on from slice 1 diagonally back to the
// far pair in slice 0, for 6 in all. An unset start fills nothing, even with set voxels next to
// it.
TEST_F(RegionGrowBinding, FilledVolumeAndCount) {
  // 3x3x2: in slice 0 a pair at the start column and a far pair; in slice 1
  // a pair at the start column.
  const std::vector<double> v = {1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0};
  array_ptr volume = make_array(mxLOGICAL_CLASS, {3, 3, 2}, v);
  struct row {
    double start[3], flag;
    std::vector<double> filled;
  };
  const row rows[] = {
      {{2, 1, 1}, 4, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{2, 1, 1}, 5, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {{2, 1, 2}, 7, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {{2, 1, 1}, 3, {1, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0}},
      {{3, 1, 1}, 3, std::vector<double>(18, 0)},  // unset start
  };
  for (const row& r : rows) {
    array_ptr start = row3(r.start[0], r.start[1], r.start[2]), flag = make_scalar(r.flag);
    outcome o = call("region_grow", {volume.get(), start.get(), flag.get()}, 2);
    ASSERT_TRUE(o.result.ok) << o.result.message;
    EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
    EXPECT_EQ(mxGetClassID(o.out[0].get()), mxLOGICAL_CLASS);
    EXPECT_EQ(dims_of(o.out[0].get()), (std::vector<mwSize>{3, 3, 2}));
    EXPECT_EQ(values_of(o.out[0].get()), r.filled) << "flag " << r.flag;
    // The expected count is derived from the expected fill, so the two cannot disagree within a
    // row; flag 5 gives 4.
    double n = 0;
    for (double e : r.filled) n += e;
    EXPECT_EQ(values_of(o.out[1].get()), (std::vector<double>{n}));
    EXPECT_EQ(dims_of(o.out[1].get()), (std::vector<mwSize>{1, 1}));
  }
}

TEST_F(RegionGrowBinding, EveryFailureReportsItsMessageWithoutLeaks) {
  // Each voxel is set, so the start is valid and the fill can reach the whole volume.
  array_ptr v = make_array(mxLOGICAL_CLASS, {4, 3, 3}, std::vector<double>(36, 1));
  array_ptr start = row3(2, 2, 2), column = make_scalar(5), single = make_scalar(3);
  // The array named column holds flag 5 and the one named single holds flag 3. The messages of
  // both runs are pooled, since the check below asks only that each appears in one of them.
  std::set<std::string> seen = messages_under_faults("region_grow", {v.get(), start.get(), column.get()}, 2);
  const std::set<std::string> more = messages_under_faults("region_grow", {v.get(), start.get(), single.get()}, 2);
  seen.insert(more.begin(), more.end());
  // Two of these texts differ only in the final full stop, and both must be seen, so the strings
  // have to match exactly.
  for (const char* m : {"Error allocation memory for output argument.",
                        "Error allocating temporary memory.", "Error allocating temporary memory",
                        "Error allocating memory."}) {
    EXPECT_TRUE(seen.count(m)) << m;
  }
  // The whole set is compared here, not single entries: with the extra argument true, no other
  // message may appear.
  EXPECT_EQ(messages_under_faults("region_grow", {v.get(), start.get(), single.get()}, 2, true),
            (std::set<std::string>{"Out of memory."}));
}

}  // namespace
