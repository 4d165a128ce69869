// The host functions "sort" and "flexmask".

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "extensions/support/host_arrays.h"

namespace {

using marlin::host::call_result;
using marlin::host::host_call;
using marlin::test::array_ptr;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_scalar;
using marlin::test::values_of;

// Serves both as input and as a marker in expected lists. NaN is unequal to itself, so such lists
// have to go through expect_values.
const double nan = std::nan("");

// Calls a host function by name; the outputs go to the test.
struct named_call {
  call_result result;
  // Only two slots have an owner. The tests that ask for three outputs expect the call to fail, so
  // nothing should arrive beyond these.
  array_ptr out[2];
};

// The inputs are only borrowed: the pointers in the vector stay owned by the test, which must keep
// them alive during the call.
named_call call(const char* name, int nlhs, std::vector<const mxArray*> in) {
  named_call c;
  mxArray* out[4] = {nullptr, nullptr, nullptr, nullptr};  // room for every nlhs the tests use
  c.result = host_call(name, nlhs, out, static_cast<int>(in.size()), in.data());
  // Ownership moves into array_ptr here, so the outputs are released with the returned named_call.
  c.out[0].reset(out[0]);
  c.out[1].reset(out[1]);
  // An array left in this slot would have no owner.
  EXPECT_EQ(out[2], nullptr);
  return c;
}

void expect_values(const mxArray* a, const std::vector<double>& expected) {
  const std::vector<double> got = values_of(a);
  // Equal sizes make the indexing below valid. ASSERT returns from this helper only, so the
  // calling test continues after a mismatch.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << "at " << i;
    } else {
      // Exact equality is enough, because the tests work with small whole numbers that double
      // represents exactly.
      EXPECT_EQ(got[i], expected[i]) << "at " << i;
    }
  }
}

struct sort_case {
  const char* name;
  mxClassID cls;
  std::vector<mwSize> dims;
  // All three lists run with the first extent fastest. Positions count from 1 and start again for
  // each column.
  std::vector<double> in, sorted, positions;
};

TEST(HostSort, AscendingStableWithOneBasedPositions) {
  // In the first case the ones stand at 2, 4 and 6, the two at 3 and the threes at 1 and 5, which
  // gives 2 4 6 3 1 5. In the 2x3 case the columns (4 2), (1 3) and (5 0) are sorted apart, with
  // positions (2 1), (1 2) and (2 1).
  const sort_case cases[] = {
      {"ties keep their order",
       mxDOUBLE_CLASS,
       {1, 6},
       {3, 1, 2, 1, 3, 1},
       {1, 1, 1, 2, 3, 3},
       {2, 4, 6, 3, 1, 5}},
      {"NaN goes last", mxDOUBLE_CLASS, {3, 1}, {2, nan, 1}, {1, 2, nan}, {3, 1, 2}},
      {"columns sort apart",
       mxDOUBLE_CLASS,
       {2, 3},
       {4, 2, 1, 3, 5, 0},
       {2, 4, 1, 3, 0, 5},
       {2, 1, 1, 2, 2, 1}},
      {"class is kept", mxINT16_CLASS, {1, 3}, {-5, 7, -5}, {-5, -5, 7}, {1, 3, 2}},
      {"first non-singleton axis", mxUINT8_CLASS, {1, 1, 3}, {9, 8, 7}, {7, 8, 9}, {3, 2, 1}},
  };
  for (const sort_case& c : cases) {
    SCOPED_TRACE(c.name);
    array_ptr in = make_array(c.cls, c.dims, c.in);
    named_call r = call("sort", 2, {in.get()});
    ASSERT_TRUE(r.result.ok) << r.result.message;
    EXPECT_EQ(r.result.leaked_arrays, 0u);
    EXPECT_EQ(mxGetClassID(r.out[0].get()), c.cls);
    EXPECT_EQ(dims_of(r.out[0].get()), dims_of(in.get()));
    // Positions come back as double whatever the input class, while the sorted values keep the
    // class of the input.
    EXPECT_EQ(mxGetClassID(r.out[1].get()), mxDOUBLE_CLASS);
    expect_values(r.out[0].get(), c.sorted);
    expect_values(r.out[1].get(), c.positions);
  }
}

TEST(HostSort, ManyTiesStayInInputOrder) {
  // The seed is fixed, but the standard library may map the generator to keys in its own way. The
  // test therefore checks properties of the result, not a stored list. With 500 values and ten
  // keys, ties are certain.
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> key(0, 9);
  std::vector<double> in(500);
  for (double& v : in) v = key(gen);
  array_ptr a = make_array(mxDOUBLE_CLASS, {500, 1}, in);
  named_call r = call("sort", 2, {a.get()});
  ASSERT_TRUE(r.result.ok);
  const std::vector<double> sorted = values_of(r.out[0].get()), pos = values_of(r.out[1].get());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // The position counts from 1, so one is subtracted to find the input element that must equal
    // the sorted value.
    ASSERT_EQ(sorted[i], in[static_cast<std::size_t>(pos[i]) - 1]);
    if (i > 0) {
      ASSERT_LE(sorted[i - 1], sorted[i]);
      if (sorted[i - 1] == sorted[i]) {
        // Equal neighbours must have rising positions, which is what makes the sort stable. It
        // also rules out a position being used twice within a run of ties.
        ASSERT_LT(pos[i - 1], pos[i]);
      }
    }
  }
}

TEST(HostSort, OneOutputAndBadCalls) {
  array_ptr a = make_array(mxDOUBLE_CLASS, {1, 3}, {2, 3, 1});
  named_call one = call("sort", 1, {a.get()});
  ASSERT_TRUE(one.result.ok);
  expect_values(one.out[0].get(), {1, 2, 3});
  EXPECT_EQ(one.out[1], nullptr);
  // The function needs an input and gives at most two outputs; either mistake fails the call.
  EXPECT_FALSE(call("sort", 1, {}).result.ok);
  EXPECT_FALSE(call("sort", 3, {a.get()}).result.ok);
}

// The volume [-3 -1 0 1 3 NaN] against t = 1 under each selector and form.
TEST(HostFlexmask, SelectorsAndForms) {
  struct row {
    double selector, form;
    std::vector<double> expected;
    double count;
  };
  // Selector 1 keeps values of at least t, -1 those of at most -t, and 0 both sides. Form 1 gives
  // a mask and form 2 the values. Selector 2 acts like 0 in form 1, but in form 2 it passes
  // everything, NaN included; NaN counts as nonzero, so the count is 5.
  const row rows[] = {
      {1, 1, {0, 0, 0, 1, 1, 0}, 2},     {-1, 1, {1, 1, 0, 0, 0, 0}, 2},
      {0, 1, {1, 1, 0, 1, 1, 0}, 4},     {2, 1, {1, 1, 0, 1, 1, 0}, 4},
      {1, 2, {0, 0, 0, 1, 3, 0}, 2},     {-1, 2, {-3, -1, 0, 0, 0, 0}, 2},
      {2, 2, {-3, -1, 0, 1, 3, nan}, 5},
  };
  array_ptr v = make_array(mxDOUBLE_CLASS, {2, 3}, {-3, -1, 0, 1, 3, nan});
  array_ptr t = make_scalar(1);
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "selector " << r.selector << " form " << r.form);
    array_ptr sel = make_scalar(r.selector), form = make_scalar(r.form);
    named_call c = call("flexmask", 2, {v.get(), t.get(), sel.get(), form.get()});
    ASSERT_TRUE(c.result.ok) << c.result.message;
    // The output class follows the form: a mask is logical, kept values are double.
    EXPECT_EQ(mxGetClassID(c.out[0].get()), r.form == 1 ? mxLOGICAL_CLASS : mxDOUBLE_CLASS);
    EXPECT_EQ(dims_of(c.out[0].get()), (std::vector<mwSize>{2, 3}));
    expect_values(c.out[0].get(), r.expected);
    expect_values(c.out[1].get(), {r.count});
  }
}

TEST(HostFlexmask, BinaryVolumeWithUnitThresholdIsItself) {
  const std::vector<double> bits = {1, 0, 0, 1, 1, 0, 1, 0};
  array_ptr v = make_array(mxLOGICAL_CLASS, {2, 2, 2}, bits);
  // The comparison includes the threshold: 1 reaches 1 and stays set, while 0 does not. A strict
  // comparison would clear the whole volume.
  array_ptr t = make_scalar(1), sel = make_scalar(0), form = make_scalar(1);
  named_call c = call("flexmask", 1, {v.get(), t.get(), sel.get(), form.get()});
  ASSERT_TRUE(c.result.ok);
  expect_values(c.out[0].get(), bits);
  EXPECT_EQ(c.out[1], nullptr);
}

// Padded requests: the result sits at ((P-X)/2, (P-Y)/2, (P-Z)/2) with zeros
// around it, and the count is that of the nonzero elements.
TEST(HostFlexmask, PaddedResultOffsetsAndZeroBorder) {
  struct row {
    std::vector<double> size;
    std::size_t ox, oy, oz;
  };
  // Division rounds down, so an odd surplus puts the extra layer on the high side. For {5, 4, 3}
  // around 2x3x2, x has (5-2)/2 = 1, while y and z have 1/2 = 0. The last row has no padding at
  // all.
  const row rows[] = {
      {{4, 5, 4}, 1, 1, 1}, {{6, 5, 4}, 2, 1, 1}, {{5, 4, 3}, 1, 0, 0}, {{2, 3, 2}, 0, 0, 0}};
  // V is 2x3x2 int16 with values 1..12 (x fastest); the value 6 is negative.
  std::vector<double> values(12);
  for (int i = 0; i < 12; ++i) values[static_cast<std::size_t>(i)] = i == 5 ? -6 : i + 1;
  array_ptr v = make_array(mxINT16_CLASS, {2, 3, 2}, values);
  for (const row& r : rows) {
    for (double form : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << "size " << r.size[0] << "x" << r.size[1] << "x"
                                      << r.size[2] << " form " << form);
      // Form 1 uses selector 1 with threshold 4, so the mask marks values of 4 and more and the
      // negative element stays 0. Form 2 uses selector 2, which copies every value and leaves only
      // the placement to be tested.
      array_ptr t = make_scalar(form == 1 ? 4 : 0), sel = make_scalar(form == 1 ? 1 : 2),
                f = make_scalar(form);
      array_ptr size = make_array(mxDOUBLE_CLASS, {1, 3}, r.size);
      named_call c = call("flexmask", 2, {v.get(), t.get(), sel.get(), f.get(), size.get()});
      ASSERT_TRUE(c.result.ok) << c.result.message;
      const auto px = static_cast<std::size_t>(r.size[0]), py = static_cast<std::size_t>(r.size[1]),
                 pz = static_cast<std::size_t>(r.size[2]);
      EXPECT_EQ(mxGetClassID(c.out[0].get()), form == 1 ? mxLOGICAL_CLASS : mxDOUBLE_CLASS);
      EXPECT_EQ(mxGetNumberOfElements(c.out[0].get()), px * py * pz);
      const std::vector<double> got = values_of(c.out[0].get());
      double nonzero = 0;
      for (std::size_t z = 0; z < pz; ++z)
        for (std::size_t y = 0; y < py; ++y)
          for (std::size_t x = 0; x < px; ++x) {
            const bool inside =
                x >= r.ox && x < r.ox + 2 && y >= r.oy && y < r.oy + 3 && z >= r.oz && z < r.oz + 2;
            double expected = 0;
            if (inside) {
              // Reached only inside the block, so the unsigned subtractions cannot wrap. For size
              // 4x5x4 the point (2, 3, 1) maps back to (1, 2, 0), index 1 + 2 * 2 = 5, the value
              // -6. In the result it sits at 2 + 4 * (3 + 5) = 34.
              const double value = values[(x - r.ox) + 2 * ((y - r.oy) + 3 * (z - r.oz))];
              expected = form == 1 ? (value >= 4 ? 1 : 0) : value;
            }
            ASSERT_EQ(got[x + px * (y + py * z)], expected) << x << "," << y << "," << z;
            // Counts the expected values rather than the returned ones, so a wrong result cannot
            // confirm its own count. The totals are 8 for form 1 and 12 for form 2.
            nonzero += expected != 0 ? 1 : 0;
          }
      expect_values(c.out[1].get(), {nonzero});
    }
  }
}

TEST(HostFlexmask, BadArgumentsAreHostErrors) {
  array_ptr v = make_array(mxDOUBLE_CLASS, {2, 2}, {1, 2, 3, 4});
  array_ptr one = make_scalar(1), three = make_scalar(3), half = make_scalar(0.5);
  array_ptr not_a_number = make_scalar(nan);
  // Used twice: as a threshold it fails for not being a scalar, and as a size it is smaller than
  // the 2x2 volume in x.
  array_ptr small = make_array(mxDOUBLE_CLASS, {1, 3}, {1, 2, 1});
  // Every extent is large enough for the volume, so the fraction in 3.5 is the only reason to
  // refuse it.
  array_ptr fraction = make_array(mxDOUBLE_CLASS, {1, 3}, {3.5, 2, 1});
  array_ptr two = make_array(mxDOUBLE_CLASS, {1, 2}, {4, 4});
  // Each extent is a valid whole number, but their product is near 2^93 and overflows 64 bits.
  array_ptr huge = make_array(mxDOUBLE_CLASS, {1, 3}, {2147483647, 2147483647, 2147483647});
  array_ptr wide = make_array(mxINT64_CLASS, {2, 2}, {1, 2, 3, 4});
  array_ptr text{mxCreateString("ab")};
  struct bad_call {
    std::vector<const mxArray*> in;
    const char* message;
  };
  // Each row spoils one argument of an otherwise good call, so the message shows which check
  // refused it.
  const bad_call calls[] = {
      {{v.get(), one.get(), one.get()}, "flexmask: bad number of arguments."},
      {{v.get(), one.get(), three.get(), one.get()}, "flexmask: bad selector."},
      {{v.get(), one.get(), half.get(), one.get()}, "flexmask: bad selector."},
      {{v.get(), one.get(), one.get(), three.get()}, "flexmask: bad form."},
      {{v.get(), not_a_number.get(), one.get(), one.get()}, "flexmask: bad threshold."},
      {{v.get(), small.get(), one.get(), one.get()}, "flexmask: bad threshold."},
      {{v.get(), one.get(), one.get(), one.get(), small.get()}, "flexmask: bad size."},
      {{v.get(), one.get(), one.get(), one.get(), fraction.get()}, "flexmask: bad size."},
      {{v.get(), one.get(), one.get(), one.get(), two.get()}, "flexmask: bad size."},
      {{text.get(), one.get(), one.get(), one.get()}, "flexmask: bad volume."},
      {{wide.get(), one.get(), one.get(), one.get()}, "flexmask: bad volume."},
      // A frame no memory can hold is refused before anything is created.
      {{v.get(), one.get(), one.get(), one.get(), huge.get()}, "flexmask: out of memory."},
  };
  for (const bad_call& b : calls) {
    named_call c = call("flexmask", 1, b.in);
    EXPECT_FALSE(c.result.ok) << b.message;
    EXPECT_EQ(c.result.message, b.message);
    EXPECT_EQ(c.out[0], nullptr);
  }
  // Asking for too many outputs gives the same message as passing too few inputs.
  named_call three_out = call("flexmask", 3, {v.get(), one.get(), one.get(), one.get()});
  EXPECT_EQ(three_out.result.message, "flexmask: bad number of arguments.");
}

}  // namespace
