// volume_filter through the stand-in host, loaded from volume_filter.so as a
// host loads it: argument messages, special and general kernels, output
// classes, threshold limits, and every creation failure without a leak.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "extensions/support/host_arrays.h"
#include "host/module_loader.h"

namespace {

using marlin::host::call_result;
using marlin::test::array_ptr;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_scalar;
using marlin::test::values_of;

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The tests compare these texts in full with the message of a failed call, so a reworded message
// in the module has to be changed here too. The two creation messages differ on purpose in the
// fault tests, where they tell which allocation step gave up.
const char* const bad_count = "Bad number of input/output arguments.";
const char* const bad_first = "Bad first input argument.";
const char* const bad_second = "Bad second argument.";
const char* const bad_outtype = "Invalid argument: output type.";
const char* const bad_threshold_arg = "Invalid argument: threshold.";
const char* const bad_threshold = "Invalid threshold value.";
const char* const bad_class = "Bad input class.";
const char* const not_implemented = "Functionality not yet implemented.";
const char* const bad_special = "Bad special kernel argument.";
const char* const bad_kernel_value = "Bad kernel value.";
const char* const creating_array = "Error creating array.";
const char* const creating_temporary = "Error creating temporary array.";
const char* const getting_pointer = "Error getting pointer to array.";

// The function-local static loads the shared object on the first call and keeps it for the rest of
// the process, so all tests share one loaded module. SetUp checks loaded() before any test body
// reaches entry().
marlin::host::module& volume_filter() {
  static marlin::host::module m(std::string(MARLIN_MODULE_DIR) + "/volume_filter.so");
  return m;
}

// Pairs what the host reports about a call with the first output, which this struct owns. When an
// outcome goes out of scope its array goes too, which the live counts in TearDown depend on.
struct outcome {
  call_result result;
  array_ptr out;
};

// Makes one call the way a host does, with both output slots null beforehand. nlhs is passed on
// unchanged, so a test can ask for no output or for too many, while the array behind `out` has
// room for two either way.
outcome run(const std::vector<const mxArray*>& in, int nlhs = 1) {
  outcome o;
  mxArray* out[2] = {nullptr, nullptr};
  o.result = marlin::host::host_call(volume_filter().entry(), nlhs, out,
                                     static_cast<int>(in.size()), in.data());
  // Inputs belong to the caller, so the module must not destroy any of them; the tests go on using
  // the same arrays in later calls.
  EXPECT_EQ(o.result.input_destroys, 0u);
  // Ownership moves to the outcome before anything else is checked, so an output is released even
  // when a later expectation fails. The second slot must still be null, as nothing here would free
  // an array put there.
  o.out.reset(out[0]);
  EXPECT_EQ(out[1], nullptr);
  return o;
}

// The message of a call expected to fail, "" when it succeeded.
std::string message_of(const std::vector<const mxArray*>& in, int nlhs = 1) {
  // A successful call's output is dropped on return, so this helper suits tests that care about
  // acceptance alone. A failed call must also have left its output slot null.
  outcome o = run(in, nlhs);
  if (o.result.ok) return "";
  EXPECT_EQ(o.out, nullptr);
  return o.result.message;
}

// Wraps each test in a balance check. The counts are taken by the member initializers when the
// fixture is constructed, before the test body creates anything, and compared in TearDown, after
// the body's local arrays have been destroyed. An array kept in a static or global by a test would
// therefore show up as a difference.
class VolumeFilterBinding : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(volume_filter().loaded()) << volume_filter().error(); }
  // Armed faults and replaced host functions are process-wide state. Resetting them here, even
  // after a test that stopped at a failed ASSERT, keeps them from reaching the next test.
  void TearDown() override {
    marlin::host::clear_faults();
    marlin::host::restore_builtin_functions();
    EXPECT_EQ(marlin::host::live_arrays(), arrays_);
    EXPECT_EQ(marlin::host::live_blocks(), blocks_);
  }
  std::size_t arrays_ = marlin::host::live_arrays();
  std::size_t blocks_ = marlin::host::live_blocks();
};

// ---- independent references -------------------------------------------

struct grid {
  std::size_t x, y, z;
  // Column-major index with x running fastest, as the host stores arrays. In a 4x4x4 grid, at(1,
  // 2, 3) is 1 + 4 * (2 + 4 * 3) = 57. There is no range check, so callers clamp or skip outside
  // coordinates first.
  std::size_t at(std::size_t i, std::size_t j, std::size_t k) const { return i + x * (j + y * k); }
};

// A two-dimensional array gets a z extent of 1, so the references below need no separate 2-D case:
// {7, 6} becomes 7x6x1.
grid extents_of(const mxArray* a) {
  const std::vector<mwSize> d = dims_of(a);
  return {static_cast<std::size_t>(d[0]), static_cast<std::size_t>(d[1]),
          d.size() > 2 ? static_cast<std::size_t>(d[2]) : 1};
}

// The mask rules of our "flexmask" (FLEXMASK.md).
bool selected(double v, double t, int selector) {
  // Both comparisons include the threshold itself. With t = 1.5, a value of -2 is selected by
  // selectors 0 and -1 but not by 1. Any selector other than 1 and -1 falls through to the
  // two-sided rule.
  if (selector == 1) return v >= t;
  if (selector == -1) return v <= -t;
  return v >= t || v <= -t;
}

// Erosion (code 1) or dilation (codes 2-4) counted directly, zero outside.
std::vector<double> reference_morphology(const std::vector<double>& v, grid g, double t,
                                         int selector, int code) {
  // Erosion needs the whole 3x3x3 neighbourhood, dilation a single selected voxel. Since
  // neighbours outside the volume are not counted, a voxel on a face reaches at most 18 and can't
  // satisfy erosion; in a volume of z extent 1 the limit is 9, so erosion gives all zeros.
  const int required = code == 1 ? 27 : 1;
  std::vector<double> out(v.size());
  for (std::size_t k = 0; k < g.z; ++k)
    for (std::size_t j = 0; j < g.y; ++j)
      for (std::size_t i = 0; i < g.x; ++i) {
        int count = 0;
        for (int dz = -1; dz <= 1; ++dz)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              // The number of axes on which the neighbour differs. Code 2 keeps reach 0 and 1,
              // which is the voxel and its 6 face neighbours; code 3 adds the 12 edge neighbours
              // for 19 in all; codes 1 and 4 use all 27.
              const int reach = std::abs(dx) + std::abs(dy) + std::abs(dz);
              if ((code == 2 && reach > 1) || (code == 3 && reach > 2)) continue;
              // Signed arithmetic is needed here: with i = 0 and dx = -1, an unsigned sum would
              // wrap to a huge index instead of giving -1 for the test below.
              const long x = static_cast<long>(i) + dx, y = static_cast<long>(j) + dy,
                         z = static_cast<long>(k) + dz;
              if (x < 0 || y < 0 || z < 0 || x >= static_cast<long>(g.x) ||
                  y >= static_cast<long>(g.y) || z >= static_cast<long>(g.z))
                continue;
              count += selected(v[g.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y),
                                       static_cast<std::size_t>(z))],
                                t, selector)
                           ? 1
                           : 0;
            }
        out[g.at(i, j, k)] = count >= required ? 1 : 0;
      }
  return out;
}

// Maps an index outside the range to the nearest edge, which is how the reference replicates
// borders. With n = 4, -2 becomes 0 and 5 becomes 3. n must be at least 1, because n - 1 would
// wrap for 0.
std::size_t clamp(long i, std::size_t n) {
  return i < 0 ? 0 : (i >= static_cast<long>(n) ? n - 1 : static_cast<std::size_t>(i));
}

// Sum over the kernel in column-major order of K(kx,ky,kz) * V(x+rx-kx, ...),
// coordinates clamped into the volume, zero weights skipped.
std::vector<double> reference_convolution(const std::vector<double>& v, grid g,
                                          const std::vector<double>& k, grid kg) {
  std::vector<double> out(v.size());
  // Integer halves give the middle of an odd extent: 3 gives 1 and 5 gives 2. At a = rx the sample
  // is the voxel itself.
  const long rx = static_cast<long>(kg.x / 2), ry = static_cast<long>(kg.y / 2),
             rz = static_cast<long>(kg.z / 2);
  for (std::size_t z = 0; z < g.z; ++z)
    for (std::size_t y = 0; y < g.y; ++y)
      for (std::size_t x = 0; x < g.x; ++x) {
        double acc = 0;
        for (std::size_t c = 0; c < kg.z; ++c)
          for (std::size_t b = 0; b < kg.y; ++b)
            for (std::size_t a = 0; a < kg.x; ++a) {
              const double w = k[kg.at(a, b, c)];
              // Skipping is more than a shortcut, because 0 times infinity is NaN and would spoil
              // the sum. A NaN weight compares unequal to 0 and is therefore still applied.
              if (w == 0) continue;
              // The kernel is mirrored, as in a true convolution. With kg.x = 3 at x = 0, a = 0
              // reads sample 1, a = 1 reads sample 0, and a = 2 asks for -1, which is clamped to
              // 0.
              const std::size_t sx = clamp(static_cast<long>(x) + rx - static_cast<long>(a), g.x);
              const std::size_t sy = clamp(static_cast<long>(y) + ry - static_cast<long>(b), g.y);
              const std::size_t sz = clamp(static_cast<long>(z) + rz - static_cast<long>(c), g.z);
              // Results are compared with exact equality, so the order of these additions matters:
              // floating-point sums taken in another order can differ in the last bits.
              acc += v[g.at(sx, sy, sz)] * w;
            }
        out[g.at(x, y, z)] = acc;
      }
  return out;
}

// Draws advance the caller's generator, so the values depend on the seed and on all draws before.
// Adding a case in the middle of a table changes the data of the rows that follow it.
std::vector<double> random_values(std::size_t n, std::mt19937& gen, double lo, double hi,
                                  bool whole) {
  std::uniform_real_distribution<double> d(lo, hi);
  std::vector<double> v(n);
  for (double& e : v) e = whole ? std::round(d(gen)) : d(gen);
  return v;
}

// All weights are zero except the middle one, so filtering reduces to multiplying each voxel by w.
// For 3x3x3 the index is 1 + 3 * (1 + 3 * 1) = 13, for 3x3x1 it is 4. The extents are expected to
// be odd.
std::vector<double> middle_weight(std::size_t kx, std::size_t ky, std::size_t kz, double w) {
  std::vector<double> k(kx * ky * kz, 0.0);
  k[kx / 2 + kx * (ky / 2 + ky * (kz / 2))] = w;
  return k;
}

// ---- argument checks -----------------------------------------------------

TEST_F(VolumeFilterBinding, ArgumentCounts) {
  // Two to five inputs and at most one output are accepted. The fifth input may be present without
  // having any effect on acceptance, here a string, and a call with nlhs = 0 succeeds as well.
  array_ptr v = make_array(mxDOUBLE_CLASS, {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  array_ptr k = make_scalar(0.9), zero = make_scalar(0), one = make_scalar(1);
  array_ptr extra{mxCreateString("ignored")};
  EXPECT_EQ(message_of({}), bad_count);
  EXPECT_EQ(message_of({v.get()}), bad_count);
  EXPECT_EQ(message_of({v.get(), k.get()}, 2), bad_count);
  EXPECT_EQ(message_of({v.get(), k.get(), zero.get(), one.get(), extra.get(), extra.get()}),
            bad_count);
  EXPECT_EQ(message_of({v.get(), k.get(), zero.get(), one.get(), extra.get()}), "");
  EXPECT_EQ(message_of({v.get(), k.get()}, 0), "");
}

// Pins the order of the checks as well as their texts. Rows with two bad inputs expect the message
// of the earlier one: a text kernel followed by a NaN output type reports the kernel, and a text
// output type followed by a NaN threshold reports the output type.
TEST_F(VolumeFilterBinding, InputMessagesInOrder) {
  array_ptr v = make_array(mxDOUBLE_CLASS, {3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  array_ptr k = make_scalar(0.9), zero = make_scalar(0), one = make_scalar(1);
  array_ptr text{mxCreateString("abc")}, cell{mxCreateCellMatrix(1, 1)};
  array_ptr empty = make_array(mxDOUBLE_CLASS, {0, 3}),
            four_d = make_array(mxDOUBLE_CLASS, {2, 2, 2, 2});
  // The values would be acceptable in double; it is the class that gets these refused. The kernel,
  // the output type and the threshold must each be of class double.
  array_ptr single_k = make_array(mxSINGLE_CLASS, {1, 1}, {0.9}),
            int_k = make_array(mxINT8_CLASS, {1, 1}, {1});
  // 64-bit integer volumes are turned down with the class message, not with the one for a bad
  // first argument.
  array_ptr int64_v = make_array(mxINT64_CLASS, {2, 2}),
            uint64_v = make_array(mxUINT64_CLASS, {2, 2});
  array_ptr two = make_array(mxDOUBLE_CLASS, {1, 2}, {1, 1}),
            single_one = make_array(mxSINGLE_CLASS, {1, 1}, {1});
  array_ptr nan_s = make_scalar(nan), inf_s = make_scalar(inf), minus_inf = make_scalar(-inf);
  // The upper bound lies between 2.9, which OutputClassesRoundAndWrap uses successfully, and 3.5.
  // The range check looks at the value before truncation, as -0.1 would otherwise pass as 0.
  array_ptr outtype_high = make_scalar(3.5), outtype_low = make_scalar(-0.1);
  struct row {
    // Borrowed pointers: the array_ptr locals above own the arrays and have to outlive the table.
    std::vector<const mxArray*> in;
    const char* message;
  };
  const row rows[] = {
      {{text.get(), k.get()}, bad_first},
      {{cell.get(), k.get()}, bad_first},
      {{empty.get(), k.get()}, bad_first},
      {{four_d.get(), k.get()}, bad_first},
      {{text.get(), text.get()}, bad_first},  // first failure wins
      {{v.get(), single_k.get()}, bad_second},
      {{v.get(), int_k.get()}, bad_second},
      {{v.get(), empty.get()}, bad_second},
      {{v.get(), four_d.get()}, bad_second},
      {{v.get(), text.get(), nan_s.get()}, bad_second},
      {{v.get(), k.get(), outtype_high.get()}, bad_outtype},
      {{v.get(), k.get(), outtype_low.get()}, bad_outtype},
      {{v.get(), k.get(), nan_s.get()}, bad_outtype},
      {{v.get(), k.get(), inf_s.get()}, bad_outtype},
      {{v.get(), k.get(), two.get()}, bad_outtype},
      {{v.get(), k.get(), single_one.get()}, bad_outtype},
      {{v.get(), k.get(), text.get(), nan_s.get()}, bad_outtype},
      {{v.get(), k.get(), zero.get(), nan_s.get()}, bad_threshold_arg},
      {{v.get(), k.get(), zero.get(), inf_s.get()}, bad_threshold_arg},
      {{v.get(), k.get(), zero.get(), minus_inf.get()}, bad_threshold_arg},
      {{v.get(), k.get(), zero.get(), two.get()}, bad_threshold_arg},
      {{v.get(), k.get(), zero.get(), single_one.get()}, bad_threshold_arg},
      {{int64_v.get(), k.get()}, bad_class},
      {{uint64_v.get(), k.get()}, bad_class},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(message_of(rows[i].in), rows[i].message) << "row " << i;
}

// Checks both sides of the threshold limits. For the signed and unsigned integer classes the lower
// limit is exact, so int8 takes -128 but not -128.01. The upper limit leaves room for rounding, so
// 127.49 passes and 127.5, which would round to 128, does not. In the uint32 rows the boundary
// value 4294967295.5 itself is accepted. For single, 3.4e38 lies just below the largest finite
// value and 3.5e38 above it.
TEST_F(VolumeFilterBinding, ThresholdLimitsByClass) {
  struct row {
    mxClassID cls;
    double t;
    bool accepted;
  };
  const row rows[] = {
      {mxLOGICAL_CLASS, 0, true},
      {mxLOGICAL_CLASS, 1, true},
      {mxLOGICAL_CLASS, -0.01, false},
      {mxLOGICAL_CLASS, 1.01, false},
      {mxDOUBLE_CLASS, -1e308, true},
      {mxDOUBLE_CLASS, 1e308, true},
      {mxSINGLE_CLASS, 3.4e38, true},
      {mxSINGLE_CLASS, 3.5e38, false},
      {mxSINGLE_CLASS, -3.5e38, false},
      {mxINT8_CLASS, -128, true},
      {mxINT8_CLASS, -128.01, false},
      {mxINT8_CLASS, 127.49, true},
      {mxINT8_CLASS, 127.5, false},
      {mxUINT8_CLASS, 0, true},
      {mxUINT8_CLASS, -0.01, false},
      {mxUINT8_CLASS, 255.49, true},
      {mxUINT8_CLASS, 255.5, false},
      {mxINT16_CLASS, -32768, true},
      {mxINT16_CLASS, -32768.5, false},
      {mxINT16_CLASS, 32767.5, false},
      {mxUINT16_CLASS, 65535.49, true},
      {mxUINT16_CLASS, 65535.5, false},
      {mxUINT16_CLASS, -1, false},
      {mxINT32_CLASS, -2147483648.0, true},
      {mxINT32_CLASS, -2147483649.0, false},
      {mxINT32_CLASS, 2147483647.49, true},
      {mxINT32_CLASS, 2147483647.5, false},
      {mxUINT32_CLASS, 4294967295.5, true},
      {mxUINT32_CLASS, 4294967295.51, false},
      {mxUINT32_CLASS, -0.5, false},
  };
  // A kernel of 0.9 truncates to 0 and gives just the mask, so the outcome of each row depends on
  // the threshold alone.
  array_ptr k = make_scalar(0.9), zero = make_scalar(0);
  for (const row& r : rows) {
    array_ptr v = make_array(r.cls, {2, 2}, {0, 1, 1, 0});
    array_ptr t = make_scalar(r.t);
    EXPECT_EQ(message_of({v.get(), k.get(), zero.get(), t.get()}), r.accepted ? "" : bad_threshold)
        << "class " << r.cls << " t " << r.t;
  }
}

TEST_F(VolumeFilterBinding, KernelSizeRules) {
  array_ptr v = make_array(mxDOUBLE_CLASS, {4, 4, 3});
  struct row {
    std::vector<mwSize> dims;
    const char* message;
  };
  // Even extents are refused with two different messages: rows of two or four weights with no
  // extent above 2 count as not implemented, while an even extent in a larger kernel is a bad
  // special kernel. Odd kernels pass, including 5x3x1, which is wider than the 4x4x3 volume.
  const row rows[] = {
      {{1, 2}, not_implemented},
      {{2, 1}, not_implemented},
      {{2, 2}, not_implemented},
      {{1, 2, 2}, not_implemented},
      {{3, 2}, bad_special},
      {{2, 3}, bad_special},
      {{3, 3, 2}, bad_special},
      {{1, 1, 6}, bad_special},
      {{1, 3}, ""},
      {{3, 1}, ""},
      {{1, 1, 3}, ""},
      {{5, 3, 1}, ""},
      {{3, 3, 3}, ""},
  };
  for (const row& r : rows) {
    // Sixty-four ones are more than the largest row, 3x3x3 with 27 weights, calls for, so one
    // vector serves all shapes.
    array_ptr k = make_array(mxDOUBLE_CLASS, r.dims, std::vector<double>(64, 1.0));
    EXPECT_EQ(message_of({v.get(), k.get()}), r.message) << r.dims[0] << "x" << r.dims[1];
  }
}

// ---- special kernels -----------------------------------------------------

TEST_F(VolumeFilterBinding, SpecialKernelValues) {
  struct row {
    double k;
    const char* message;
    int selector;  // for accepted values: the mask expected; 9: erosion of a 2-D volume (all false)
  };
  // The value is truncated to an integer and then split into a selector and a code: 64.7 becomes
  // 64, selector 1 with code 0, and 69 is selector 1 with code 5, which isn't implemented. The
  // range is checked before truncation, so 127.5 and -64.5 are bad values although 127 and -64 lie
  // inside it.
  const row rows[] = {
      {0.9, "", 0},
      {-0.5, "", 0},
      {0, "", 0},
      {-64, "", -1},
      {-63.5, "", 9},
      {64, "", 1},
      {64.7, "", 1},
      {5, not_implemented, 0},
      {63, not_implemented, 0},
      {-59, not_implemented, 0},
      {69, not_implemented, 0},
      {127, not_implemented, 0},
      {127.5, bad_kernel_value, 0},
      {-64.5, bad_kernel_value, 0},
      {200, bad_kernel_value, 0},
      {nan, bad_kernel_value, 0},
      {inf, bad_kernel_value, 0},
      {-inf, bad_kernel_value, 0},
  };
  // -63.5 truncates to -63: selector -1 with code 1.
  const std::vector<double> values = {-3, -1, 0, 1, 3, 0.5};
  // With no threshold given the limit is 1. These values then give 1, 1, 0, 1, 1, 0 for selector
  // 0, then 0, 0, 0, 1, 1, 0 for selector 1, and 1, 1, 0, 0, 0, 0 for selector -1.
  array_ptr v = make_array(mxDOUBLE_CLASS, {2, 3}, values);
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "k = " << r.k);
    array_ptr k = make_scalar(r.k);
    outcome o = run({v.get(), k.get()});
    // An empty message marks a row that must succeed; the others stop here, as there is no output
    // to inspect.
    if (*r.message != '\0') {
      EXPECT_FALSE(o.result.ok);
      EXPECT_EQ(o.result.message, r.message);
      continue;
    }
    ASSERT_TRUE(o.result.ok) << o.result.message;
    EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
    EXPECT_EQ(mxGetClassID(o.out.get()), mxLOGICAL_CLASS);
    EXPECT_EQ(dims_of(o.out.get()), (std::vector<mwSize>{2, 3}));
    std::vector<double> expected;
    for (double e : values)
      expected.push_back(r.selector != 9 && selected(e, 1.0, r.selector) ? 1 : 0);
    EXPECT_EQ(values_of(o.out.get()), expected);
  }
}

TEST_F(VolumeFilterBinding, ErosionAndDilationMatchDirectCounting) {
  std::mt19937 gen(11);
  struct shape {
    std::vector<mwSize> dims;
    double density;
  };
  // Density decides whether a case tells anything. At 0.9 a voxel has all 27 neighbours set with a
  // chance of about 0.06, so a few of the 60 interior voxels of 7x6x5 survive two-sided erosion,
  // while 0.05 leaves gaps that dilation doesn't fill. The 5x4 and 1x6x5 shapes have an extent of
  // 1, where erosion must clear everything.
  const shape shapes[] = {
      {{6, 5, 4}, 0.5}, {{7, 6, 5}, 0.9}, {{8, 7, 6}, 0.05}, {{5, 4}, 0.6}, {{1, 6, 5}, 0.8}};
  const int selectors[] = {0, 1, -1};
  for (const shape& s : shapes) {
    grid g{static_cast<std::size_t>(s.dims[0]), static_cast<std::size_t>(s.dims[1]),
           s.dims.size() > 2 ? static_cast<std::size_t>(s.dims[2]) : 1};
    std::vector<double> v(g.x * g.y * g.z);
    std::bernoulli_distribution on(s.density), negative(0.5);
    // Against the threshold of 1.5, 0.5 is selected by no rule, 2 by selectors 0 and 1, and -2 by
    // selectors 0 and -1, so the three selectors see different masks of the same volume.
    for (double& e : v) e = on(gen) ? (negative(gen) ? -2.0 : 2.0) : 0.5;
    array_ptr volume = make_array(mxDOUBLE_CLASS, s.dims, v);
    array_ptr t = make_scalar(1.5), zero = make_scalar(0);
    for (int selector : selectors) {
      for (int code = 1; code <= 4; ++code) {
        SCOPED_TRACE(testing::Message() << s.dims[0] << "x" << s.dims[1] << " selector " << selector
                                        << " code " << code);
        // Builds the kernel value that carries both settings: code 3 is sent as 3 for selector 0,
        // as 67 for selector 1 and as -61 for selector -1.
        const double kv = selector == -1 ? code - 64 : (selector == 1 ? code + 64 : code);
        array_ptr k = make_scalar(kv);
        outcome o = run({volume.get(), k.get(), zero.get(), t.get()});
        ASSERT_TRUE(o.result.ok) << o.result.message;
        EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
        EXPECT_EQ(mxGetClassID(o.out.get()), mxLOGICAL_CLASS);
        EXPECT_EQ(dims_of(o.out.get()), dims_of(volume.get()));
        EXPECT_EQ(values_of(o.out.get()), reference_morphology(v, g, 1.5, selector, code));
      }
    }
  }
}

TEST_F(VolumeFilterBinding, ErosionNeverSetsTheBorder) {
  array_ptr full = make_array(mxLOGICAL_CLASS, {4, 4, 4}, std::vector<double>(64, 1));
  array_ptr k = make_scalar(1);
  outcome o = run({full.get(), k.get()});
  ASSERT_TRUE(o.result.ok) << o.result.message;
  const std::vector<double> got = values_of(o.out.get());
  grid g{4, 4, 4};
  for (std::size_t z = 0; z < 4; ++z)
    for (std::size_t y = 0; y < 4; ++y)
      for (std::size_t x = 0; x < 4; ++x) {
        // Only the inner 2x2x2 block has all 27 neighbours inside the volume, so 8 of the 64
        // voxels stay set although the input is full.
        const bool interior = x > 0 && x < 3 && y > 0 && y < 3 && z > 0 && z < 3;
        EXPECT_EQ(got[g.at(x, y, z)], interior ? 1 : 0);
      }
  // A flat volume has no neighbours in z. Even full, each voxel finds at most 9 of the 27 it
  // needs, and the result must keep its 5x5 shape.
  array_ptr flat = make_array(mxLOGICAL_CLASS, {5, 5}, std::vector<double>(25, 1));
  outcome o2 = run({flat.get(), k.get()});
  ASSERT_TRUE(o2.result.ok);
  EXPECT_EQ(values_of(o2.out.get()), std::vector<double>(25, 0));
  EXPECT_EQ(dims_of(o2.out.get()), (std::vector<mwSize>{5, 5}));
}

// ---- general kernels -----------------------------------------------------

TEST_F(VolumeFilterBinding, ConvolutionMatchesDirectSumOverReplicatedEdges) {
  std::mt19937 gen(5);
  struct row {
    std::vector<mwSize> volume, kernel;
  };
  // Among the shapes are 2-D volumes with 3-D kernels, an extent of 1 in the middle, and a 7x5x3
  // kernel on a 2x2x2 volume, where offsets reach beyond the opposite edge and clamping has to
  // cope with more than one step outside.
  const row rows[] = {
      {{9, 8, 7}, {3, 3, 3}},  {{9, 8, 7}, {5, 3, 1}}, {{6, 7, 8}, {1, 1, 3}},
      {{10, 9, 4}, {5, 5, 5}}, {{7, 6}, {3, 3}},       {{7, 6}, {3, 3, 3}},
      {{8, 1, 5}, {3, 1, 5}},  {{2, 2, 2}, {7, 5, 3}}, {{5, 6, 3}, {1, 3}},
  };
  array_ptr two = make_scalar(2);
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kernel " << r.kernel[0] << "x" << r.kernel[1]);
    // These two arrays serve to read the extents back through the host, so that shapes given with
    // two or three dimensions end up as a grid in the same way.
    array_ptr probe = make_array(mxDOUBLE_CLASS, r.volume),
              kprobe = make_array(mxDOUBLE_CLASS, r.kernel);
    const grid g = extents_of(probe.get()), kg = extents_of(kprobe.get());
    const std::vector<double> v = random_values(g.x * g.y * g.z, gen, -10, 10, false);
    std::vector<double> k = random_values(kg.x * kg.y * kg.z, gen, -1, 1, false);
    for (std::size_t i = 0; i < k.size(); i += 3) k[i] = 0;  // some zero weights
    array_ptr volume = make_array(mxDOUBLE_CLASS, r.volume, v),
              kernel = make_array(mxDOUBLE_CLASS, r.kernel, k);
    outcome o = run({volume.get(), kernel.get(), two.get()});
    ASSERT_TRUE(o.result.ok) << o.result.message;
    EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
    EXPECT_EQ(mxGetClassID(o.out.get()), mxDOUBLE_CLASS);
    EXPECT_EQ(dims_of(o.out.get()), dims_of(volume.get()));
    // Exact equality on doubles: the module must add its products in the same order as
    // reference_convolution, not merely come close.
    EXPECT_EQ(values_of(o.out.get()), reference_convolution(v, g, k, kg));
  }
}

TEST_F(VolumeFilterBinding, MiddleWeightIsTheIdentity) {
  const std::vector<double> v = {1, -2, 3.5, 4, 0, 6, 7.25, -8, 9, 10, 11, 12};
  array_ptr volume = make_array(mxDOUBLE_CLASS, {2, 3, 2}, v);
  array_ptr kernel = make_array(mxDOUBLE_CLASS, {3, 3, 3}, middle_weight(3, 3, 3, 1));
  // Output type 1 thresholds the filtered values one-sidedly with >=. At t = 3.5 the value 3.5
  // becomes true and -8 false, unlike the two-sided mask that a special kernel of 0 gives.
  array_ptr as_double = make_scalar(2), as_logical = make_scalar(1), t = make_scalar(3.5);
  outcome d = run({volume.get(), kernel.get(), as_double.get()});
  ASSERT_TRUE(d.result.ok);
  EXPECT_EQ(values_of(d.out.get()), v);
  outcome l = run({volume.get(), kernel.get(), as_logical.get(), t.get()});
  ASSERT_TRUE(l.result.ok);
  EXPECT_EQ(mxGetClassID(l.out.get()), mxLOGICAL_CLASS);
  std::vector<double> expected;
  for (double e : v) expected.push_back(e >= 3.5 ? 1 : 0);
  EXPECT_EQ(values_of(l.out.get()), expected);
}

TEST_F(VolumeFilterBinding, ZeroWeightsNextToInfinitiesContributeNothing) {
  std::vector<double> v(25, 1.0);
  // Index 12 is the centre of the 5x5 volume and index 3 lies on its edge, so both interior
  // neighbours and replicated border samples meet an infinity under a zero weight. If those
  // products were added, the neighbours would turn into NaN instead of 2.
  v[12] = inf;
  v[3] = -inf;
  array_ptr volume = make_array(mxDOUBLE_CLASS, {5, 5}, v);
  array_ptr kernel = make_array(mxDOUBLE_CLASS, {3, 3}, middle_weight(3, 3, 1, 2));
  outcome o = run({volume.get(), kernel.get()});
  ASSERT_TRUE(o.result.ok);
  std::vector<double> expected(25, 2.0);
  expected[12] = inf;
  expected[3] = -inf;
  EXPECT_EQ(values_of(o.out.get()), expected);
  // A NaN weight is not skipped.
  std::vector<double> k = middle_weight(3, 3, 1, 1);
  // The NaN sits in a corner of the kernel, and with clamped coordinates that weight is applied at
  // every voxel, so the whole output has to be NaN.
  k[0] = nan;
  array_ptr nan_kernel = make_array(mxDOUBLE_CLASS, {3, 3}, k);
  outcome n = run({volume.get(), nan_kernel.get()});
  ASSERT_TRUE(n.result.ok);
  for (double e : values_of(n.out.get())) EXPECT_TRUE(std::isnan(e));
}

TEST_F(VolumeFilterBinding, OutputClassesRoundAndWrap) {
  struct row {
    mxClassID volume_class;
    // Constant volume and middle-only kernel make the unconverted result value * weight, leaving
    // the conversion as the thing tested. Output type 0 keeps the volume's class, 1 gives logical,
    // 2 double and 3 single.
    double value, weight, outtype;
    mxClassID out_class;
    double expected;
  };
  // Integer results are rounded half away from zero and then wrap instead of saturating: 20000 * 2
  // = 40000 becomes 40000 - 65536 = -25536 in int16, and 70000 becomes 4464 in uint16. The uint32
  // rows lie above the int32 maximum, so a conversion by way of int32 must not damage them.
  const row rows[] = {
      {mxINT8_CLASS, 100, 2, 0, mxINT8_CLASS, -56},   // 200 wraps
      {mxUINT8_CLASS, 3, -1, 0, mxUINT8_CLASS, 254},  // -3 wraps
      {mxINT8_CLASS, 5, 0.5, 0, mxINT8_CLASS, 3},     // 2.5 rounds away from zero
      {mxINT8_CLASS, -5, 0.5, 0, mxINT8_CLASS, -3},
      {mxINT8_CLASS, 5, 0.49, 0, mxINT8_CLASS, 2},
      {mxUINT8_CLASS, 5, 0.5, 0, mxUINT8_CLASS, 3},
      {mxUINT8_CLASS, 1, -0.4, 0, mxUINT8_CLASS, 0},  // -0.4 + 0.5 truncates to 0
      {mxINT16_CLASS, 20000, 2, 0, mxINT16_CLASS, -25536},
      {mxUINT16_CLASS, 35000, 2, 0, mxUINT16_CLASS, 4464},
      {mxINT32_CLASS, 1000000, 3.5, 0, mxINT32_CLASS, 3500000},
      {mxUINT32_CLASS, 3000000000.0, 1, 0, mxUINT32_CLASS, 3000000000.0},
      {mxUINT32_CLASS, 4000000000.0, 1, 0, mxUINT32_CLASS, 4000000000.0},
      {mxDOUBLE_CLASS, 1.0 / 3.0, 1, 3, mxSINGLE_CLASS, static_cast<double>(1.0f / 3.0f)},
      {mxSINGLE_CLASS, 2, 1.25, 0, mxSINGLE_CLASS, 2.5},
      {mxINT8_CLASS, 7, 1, 2, mxDOUBLE_CLASS, 7},
      {mxDOUBLE_CLASS, 200, 1, 2.9, mxDOUBLE_CLASS, 200},  // 2.9 selects double
      {mxUINT8_CLASS, 9, 1, 1, mxLOGICAL_CLASS, 1},        // logical: 9 >= t (1)
      {mxLOGICAL_CLASS, 1, 0.5, 0, mxLOGICAL_CLASS, 0},    // 0.5 < t (1)
      {mxLOGICAL_CLASS, 1, 1, 0, mxLOGICAL_CLASS, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message()
                 << "class " << r.volume_class << " value " << r.value << " weight " << r.weight);
    array_ptr volume = make_array(r.volume_class, {3, 3}, std::vector<double>(9, r.value));
    array_ptr kernel = make_array(mxDOUBLE_CLASS, {3, 3}, middle_weight(3, 3, 1, r.weight));
    array_ptr outtype = make_scalar(r.outtype);
    outcome o = run({volume.get(), kernel.get(), outtype.get()});
    ASSERT_TRUE(o.result.ok) << o.result.message;
    EXPECT_EQ(mxGetClassID(o.out.get()), r.out_class);
    EXPECT_EQ(values_of(o.out.get()), std::vector<double>(9, r.expected));
  }
}

// ---- failures of the host ----------------------------------------------

// Fails each creation, allocation and data access of a call in turn: every
// failed call ends with one message and leaves nothing behind.
std::set<std::string> messages_under_faults(const std::vector<const mxArray*>& in,
                                            std::string& last_creation, std::string& last_access) {
  std::set<std::string> seen;
  marlin::host::clear_faults();
  const std::size_t arrays = marlin::host::live_arrays(), blocks = marlin::host::live_blocks();
  // The clean run supplies the number of attempts that the loops below go through, so no count is
  // written down here and added creations in the module are covered without a change. The attempts
  // are read straight after it, before another call can alter them.
  outcome clean = run(in);
  EXPECT_TRUE(clean.result.ok) << clean.result.message;
  EXPECT_EQ(clean.result.leaked_arrays + clean.result.leaked_blocks, 0u);
  const marlin::host::attempt_counts n = marlin::host::attempts();
  clean.out.reset();
  EXPECT_GT(n.creations, 0u);
  // Kind 0 fails creations, 1 allocations and 2 data accesses. Attempts are numbered from 1, and
  // one attempt is failed per round.
  for (int kind = 0; kind < 3; ++kind) {
    const std::size_t total =
        kind == 0 ? n.creations : (kind == 1 ? n.allocations : n.data_accesses);
    for (std::size_t i = 1; i <= total; ++i) {
      marlin::host::fault_plan plan;
      (kind == 0 ? plan.fail_creation
                 : (kind == 1 ? plan.fail_allocation : plan.fail_data_access)) = i;
      marlin::host::set_faults(plan);
      outcome o = run(in);
      // Faults are disarmed before the result is looked at, so that the checks and the release of
      // the output run on a working host.
      marlin::host::clear_faults();
      // A round may also succeed if the failed attempt wasn't essential; then there must be no
      // leak. The messages of the last round of a kind are handed back separately. Should that
      // round succeed, the caller's string stays unchanged, which for the tests below is empty and
      // fails their comparison.
      if (!o.result.ok) {
        seen.insert(o.result.message);
        if (kind == 0 && i == total) last_creation = o.result.message;
        if (kind == 2 && i == total) last_access = o.result.message;
      } else {
        EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
      }
      // A surviving output has to go before the live counts are compared with those taken at the
      // start.
      o.out.reset();
      EXPECT_EQ(marlin::host::live_arrays(), arrays) << "kind " << kind << " attempt " << i;
      EXPECT_EQ(marlin::host::live_blocks(), blocks) << "kind " << kind << " attempt " << i;
    }
  }
  return seen;
}

TEST_F(VolumeFilterBinding, SpecialKernelFailuresUnderFaults) {
  array_ptr v = make_array(mxDOUBLE_CLASS, {4, 3, 3}, std::vector<double>(36, 2));
  // Covers dilation with code 2, erosion with code 1, and 68 = 64 + 4, which is code 4 with the
  // one-sided selector.
  for (double kv : {2.0, 1.0, 68.0}) {
    SCOPED_TRACE(testing::Message() << "k = " << kv);
    array_ptr k = make_scalar(kv);
    std::string last_creation, last_access;
    const std::set<std::string> seen =
        messages_under_faults({v.get(), k.get()}, last_creation, last_access);
    EXPECT_TRUE(seen.count(creating_temporary));
    EXPECT_TRUE(seen.count(creating_array));
    EXPECT_TRUE(seen.count(getting_pointer));
    EXPECT_EQ(last_creation, creating_array);  // the output
    EXPECT_EQ(last_access, getting_pointer);
  }
}

TEST_F(VolumeFilterBinding, MaskOnlyFailuresUnderFaults) {
  array_ptr v = make_array(mxDOUBLE_CLASS, {4, 3}, std::vector<double>(12, 2));
  // The kernel truncates to 0, so no neighbourhood step follows the mask. The two strings are
  // there because the helper needs them; this test doesn't compare them.
  array_ptr k = make_scalar(0.5);
  std::string last_creation, last_access;
  const std::set<std::string> seen =
      messages_under_faults({v.get(), k.get()}, last_creation, last_access);
  EXPECT_TRUE(seen.count(creating_temporary));
  EXPECT_TRUE(seen.count(getting_pointer));
}

TEST_F(VolumeFilterBinding, GeneralKernelFailuresUnderFaults) {
  array_ptr v = make_array(mxINT16_CLASS, {5, 4, 3}, std::vector<double>(60, 3));
  array_ptr k = make_array(mxDOUBLE_CLASS, {3, 3, 3}, std::vector<double>(27, 1));
  std::string last_creation, last_access;
  const std::set<std::string> seen =
      messages_under_faults({v.get(), k.get()}, last_creation, last_access);
  EXPECT_TRUE(seen.count(creating_temporary));
  EXPECT_TRUE(seen.count(creating_array));
  EXPECT_TRUE(seen.count(getting_pointer));
  // On this path a failed output creation is reported with the temporary-array text, whereas the
  // special kernels report theirs as creating_array.
  EXPECT_EQ(last_creation, creating_temporary);  // the output
  EXPECT_EQ(last_access, getting_pointer);
}

// ---- what the binding relies on of "flexmask" ------------------------------

// Our flexmask, with its second output replaced by `count`.
marlin::host::host_function flexmask_counting(double count) {
  // The wrapper keeps its own copy of the function found now, so it has to be built while the
  // built-in is registered. Built over another wrapper, it would call through that one too.
  marlin::host::host_function original = marlin::host::find_function("flexmask");
  return [original, count](int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    original(nlhs, plhs, nrhs, prhs);
    // The second output slot may be touched just when the caller asked for it. The original count
    // is destroyed before the slot is overwritten, or it would leak.
    if (nlhs > 1) {
      mxDestroyArray(plhs[1]);
      plhs[1] = mxCreateDoubleMatrix(1, 1, mxREAL);
      *mxGetPr(plhs[1]) = count;
    }
  };
}

TEST_F(VolumeFilterBinding, CountNotGivenOrWrongGivesTheSameResult) {
  std::mt19937 gen(3);
  std::bernoulli_distribution on(0.1);
  std::vector<double> v(7 * 6 * 5);
  for (double& e : v) e = on(gen) ? 1 : 0;
  array_ptr volume = make_array(mxLOGICAL_CLASS, {7, 6, 5}, v);
  const grid g{7, 6, 5};
  // The count must not influence the result: 0 claims an empty mask, 1 a single voxel, and 1e9 far
  // more voxels than the 7x6x5 volume has. A shortcut that trusted the count would show up as a
  // difference from the reference.
  for (double count : {0.0, 1.0, 1e9}) {
    marlin::host::register_function("flexmask", flexmask_counting(count));
    for (int code = 1; code <= 4; ++code) {
      SCOPED_TRACE(testing::Message() << "count " << count << " code " << code);
      array_ptr k = make_scalar(code);
      outcome o = run({volume.get(), k.get()});
      ASSERT_TRUE(o.result.ok) << o.result.message;
      EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
      EXPECT_EQ(values_of(o.out.get()), reference_morphology(v, g, 1, 0, code));
    }
    // Brings the built-in back so that the next round wraps it and not the wrapper of this round.
    marlin::host::restore_builtin_functions();
  }
}

TEST_F(VolumeFilterBinding, FailureInsideFlexmaskEndsTheCall) {
  marlin::host::register_function("flexmask", [](int, mxArray* plhs[], int, const mxArray**) {
    // The output is created before the error is raised, so the call ends with a half-finished
    // result in the slot. The live counts in TearDown show whether it was released.
    plhs[0] = mxCreateDoubleMatrix(4, 4, mxREAL);
    mexErrMsgTxt("flexmask: refused.");
  });
  array_ptr v = make_array(mxDOUBLE_CLASS, {3, 3}, std::vector<double>(9, 1));
  array_ptr special = make_scalar(2),
            general = make_array(mxDOUBLE_CLASS, {3, 3}, std::vector<double>(9, 1));
  // Special and general kernels both go through flexmask, and its message must arrive unchanged on
  // either path.
  EXPECT_EQ(message_of({v.get(), special.get()}), "flexmask: refused.");
  EXPECT_EQ(message_of({v.get(), general.get()}), "flexmask: refused.");
}

TEST_F(VolumeFilterBinding, MaskBreakingItsContractIsRefused) {
  struct row {
    const char* name;
    mxClassID cls;
    int extra;  // added to the first padded extent
  };
  // One row breaks the class and the other the size; a mask must be logical and have exactly the
  // padded extents that were asked for.
  const row rows[] = {{"double mask", mxDOUBLE_CLASS, 0}, {"wrong size", mxLOGICAL_CLASS, 1}};
  array_ptr v = make_array(mxDOUBLE_CLASS, {3, 3, 3}, std::vector<double>(27, 1));
  array_ptr k = make_scalar(2);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    marlin::host::register_function(
        "flexmask", [r](int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
          // The padded extents come in as the fifth input, so the count is checked before prhs[4]
          // is read. A failed ASSERT_EQ leaves this lambda, not the test, and the mask is then not
          // created.
          ASSERT_EQ(nrhs, 5);
          const double* p = mxGetPr(prhs[4]);
          const mwSize dims[3] = {static_cast<mwSize>(p[0]) + r.extra, static_cast<mwSize>(p[1]),
                                  static_cast<mwSize>(p[2])};
          plhs[0] = mxCreateNumericArray(3, dims, r.cls, mxREAL);
        });
    EXPECT_EQ(message_of({v.get(), k.get()}), "Bad mask result.");
  }
}

// A host whose failed creations end the call by throwing: the failure passes
// through the core untouched and leaves nothing behind.
TEST_F(VolumeFilterBinding, HostThatFailsByErrorStillUnwinds) {
  array_ptr v = make_array(mxDOUBLE_CLASS, {4, 3, 3}, std::vector<double>(36, 2));
  array_ptr special = make_scalar(2),
            general = make_array(mxDOUBLE_CLASS, {3, 3}, std::vector<double>(9, 1));
  for (const mxArray* k :
       {static_cast<const mxArray*>(special.get()), static_cast<const mxArray*>(general.get())}) {
    marlin::host::clear_faults();
    outcome clean = run({v.get(), k});
    ASSERT_TRUE(clean.result.ok);
    // Read right after the clean run, for each kernel anew, because the special and the general
    // path need not make the same number of attempts.
    const marlin::host::attempt_counts n = marlin::host::attempts();
    for (int kind = 0; kind < 2; ++kind) {
      const std::size_t total = kind == 0 ? n.creations : n.allocations;
      for (std::size_t i = 1; i <= total; ++i) {
        marlin::host::fault_plan plan;
        (kind == 0 ? plan.fail_creation : plan.fail_allocation) = i;
        // The failing host call now raises an error instead of reporting failure to its caller. In
        // contrast to messages_under_faults, no round may succeed, and the host's own text must
        // come through in place of the module's creation messages.
        plan.by_error = true;
        marlin::host::set_faults(plan);
        // The fault stays armed after the call; the next set_faults replaces it, clear_faults at
        // the top of the outer loop ends it for the next kernel, and TearDown does so after the
        // last one. Leaks are found by the counts there.
        EXPECT_EQ(message_of({v.get(), k}), "Out of memory.")
            << "kind " << kind << " attempt " << i;
      }
    }
  }
}

}  // namespace
