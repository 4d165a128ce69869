// volume_filter core without a host: the test supplies the mask function,
// the working memory and the output arrays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/class_dispatch.h"
#include "extensions/volume/volume_test_support.h"
#include "volume/volume_filter.h"
#include "volume/volume_filter_parts.h"

namespace marlin::ext {
namespace {

namespace msg = volume_filter_message;
namespace parts = volume_filter_parts;
using dims_t = std::vector<std::size_t>;
using marlin::test::volume::counting_allocator;
using marlin::test::volume::owned_array;

// ---- test doubles ---------------------------------------------------------

template <class T>
owned_array make_array(class_id cls, dims_t dims, const std::vector<T>& values) {
  // Raw bytes are copied without conversion, so T has to be the storage type of cls and values
  // must hold no more elements than dims announce. Neither is checked here.
  owned_array a(cls, std::move(dims));
  std::memcpy(a.bytes.data(), values.data(), values.size() * sizeof(T));
  return a;
}

// Keeps every array it creates; can fail creation or hand out no data.
class test_factory final : public array_factory {
 public:
  // fail_creation returns an empty typed_array and keeps nothing. no_data returns the right class
  // and extents with a null data pointer, so the two failures reach different checks in the core.
  enum class mode { normal, fail_creation, no_data } how = mode::normal;
  // The views handed out point into these arrays, so a result may be read only while the factory
  // lives. Later create calls leave earlier results readable, because nothing is removed.
  std::vector<std::unique_ptr<owned_array>> made;
  typed_array create(class_id cls, const dims_t& dims) noexcept override {
    if (how == mode::fail_creation) return {};
    made.push_back(std::make_unique<owned_array>(cls, dims));
    typed_array v = made.back()->view;
    // Only the returned copy of the view loses its pointer; the array kept in made stays intact.
    if (how == mode::no_data) v.data = nullptr;
    return v;
  }
};

// Logical elements are stored as bytes, so they are read through the uint8 branch. The value stays
// 0 if the dispatch runs no branch for the class.
double element_as_double(const typed_array& v, std::size_t i) {
  double r = 0;
  dispatch_numeric(v.cls == class_id::logical ? class_id::uint8 : v.cls, [&](auto tag) {
    r = static_cast<double>(v.as<typename decltype(tag)::type>()[i]);
  });
  return r;
}

// A mask function written from the contract: form 1 marks V > t, form 2
// copies V as doubles; with a size the result sits centred in zeros.
struct test_masks {
  // Keeps the requests in call order. An empty list is how the tests prove that an argument was
  // refused before any mask was asked for.
  std::vector<mask_request> requests;
  // mask_result carries just a view, so the arrays are held here. For code 0 the core hands that
  // very view back as its output, which must stay readable after the run.
  std::vector<std::unique_ptr<owned_array>> results;
  // The order of the enumerators is the index into the counts table in answer(), so both have to
  // change together.
  enum class count_mode { exact, not_given, one, huge } counting = count_mode::exact;
  bool wrong_size = false;

  // The lambda holds a pointer to this object, so the test_masks has to outlive the provider and
  // must not be moved while it is in use.
  mask_provider provider() {
    return [this](const mask_request& q) { return answer(q); };
  }

  mask_result answer(const mask_request& q) {
    requests.push_back(q);
    const typed_array& v = *q.volume;
    const std::size_t x = v.extent(0), y = v.extent(1), z = v.extent(2);
    const class_id cls = q.form == 2 ? class_id::float64 : class_id::logical;
    // Without padding the result takes the volume's own dims, so a 2-D volume gives a 2-D mask. A
    // padded result has three extents.
    dims_t d = q.padded ? dims_t{q.padded_size[0], q.padded_size[1], q.padded_size[2]} : v.dims;
    // One extra element along the first extent breaks the agreed size while the copy below stays
    // in bounds. With even padding the offset does not move: 3 in 5 gives 1, and 3 in 6 also gives
    // 1.
    if (wrong_size) d[0] += 1;
    results.push_back(std::make_unique<owned_array>(cls, d));
    owned_array& r = *results.back();
    const std::size_t px = d[0], py = d[1];
    // Half of the surplus goes in front on each axis. A 3x2 volume in a 5x4x3 mask starts at
    // offset 1 on the three axes, leaving a border one element wide.
    const std::size_t ox = q.padded ? (d[0] - x) / 2 : 0, oy = q.padded ? (d[1] - y) / 2 : 0,
                      oz = q.padded ? (d[2] - z) / 2 : 0;
    std::size_t set = 0;
    for (std::size_t k = 0; k < z; ++k)
      for (std::size_t j = 0; j < y; ++j)
        for (std::size_t i = 0; i < x; ++i) {
          const double e = element_as_double(v, i + x * (j + y * k));
          // The first index runs fastest. Both strides come from the result's extents, so a padded
          // row is longer than the row of the volume it is read from.
          const std::size_t at = (i + ox) + px * ((j + oy) + py * (k + oz));
          if (cls == class_id::float64) {
            r.at<double>()[at] = e;
          } else {
            // The comparison is strict, so an element equal to the threshold is unset, and so is
            // NaN. Thresholded convolution output differs there: it is set from equality upwards.
            r.at<std::uint8_t>()[at] = e > q.threshold ? 1 : 0;
            set += e > q.threshold;
          }
        }
    mask_result out;
    out.array = r.view;
    // "one" makes the mask look sparse, "huge" dense; "not_given" is 0.
    const double counts[] = {static_cast<double>(set), 0, 1, 1e18};
    out.count = counts[static_cast<int>(counting)];
    return out;
  }
};

// Owns everything a result can point to, so a result is valid only as long as its context. Several
// runs on one context append to the same requests and output lists.
struct run_context {
  test_masks masks;
  counting_allocator memory;
  test_factory outputs;
  volume_filter_result run(const typed_array& v, const typed_array& k, int outtype = 0,
                           double t = 1.0) {
    // The leak check follows the call directly, so it also covers runs that end in an error
    // message. A provider that throws skips it, and such a test has to check live itself.
    volume_filter_result r = run_volume_filter(v, k, outtype, t, masks.provider(), memory, outputs);
    EXPECT_EQ(memory.live, 0) << "working memory not released";
    return r;
  }
};

// Turns a null error into text, so that a comparison compares contents, not pointers, and a failed
// test shows which message came instead.
std::string message(const volume_filter_result& r) { return r.error ? r.error : "(none)"; }

// A 1x1 kernel takes the special path, where its value selects an operation and is not used as a
// weight.
owned_array scalar_kernel(double k) { return make_array<double>(class_id::float64, {1, 1}, {k}); }

// The generator is taken by reference, so successive calls continue one sequence. Adding or
// reordering cases therefore changes the data of the later ones.
std::vector<double> random_values(std::size_t n, std::mt19937& gen, double lo = -4, double hi = 4) {
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(n);
  for (double& e : v) e = u(gen);
  return v;
}

// ---- argument checks ------------------------------------------------------

struct argument_case {
  const char* name;
  class_id volume_class;
  dims_t volume_dims;
  dims_t kernel_dims;
  int outtype;
  double threshold;
  const char* expected;  // null: accepted
};

// The row "t before size" has two faults, a threshold of 300 for uint8 and a kernel of two
// elements. It pins the order by expecting the threshold message.
TEST(VolumeFilterCore, ArgumentChecksInOrder) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Kernels of 2 and 4 elements are refused as not implemented, while 3x2 and 3x3x2 fail on their
  // even extent. Three elements in a row are an ordinary kernel and pass.
  const std::vector<argument_case> cases = {
      {"char volume", class_id::text, {2, 2}, {1, 1}, 0, 1, msg::bad_volume},
      {"empty volume", class_id::float64, {0, 3}, {1, 1}, 0, 1, msg::bad_volume},
      {"4-D volume", class_id::float64, {2, 2, 2, 2}, {1, 1}, 0, 1, msg::bad_volume},
      {"empty kernel", class_id::float64, {2, 2}, {1, 0}, 0, 1, msg::bad_kernel},
      {"4-D kernel", class_id::float64, {2, 2}, {3, 3, 3, 3}, 0, 1, msg::bad_kernel},
      {"output type 4", class_id::float64, {2, 2}, {3, 3}, 4, 1, msg::bad_output_type},
      {"output type -1", class_id::float64, {2, 2}, {3, 3}, -1, 1, msg::bad_output_type},
      {"inf threshold", class_id::float64, {2, 2}, {3, 3}, 0, inf, msg::bad_threshold_argument},
      {"NaN threshold", class_id::float64, {2, 2}, {3, 3}, 0, nan, msg::bad_threshold_argument},
      {"int64 volume", class_id::int64, {2, 2}, {3, 3}, 0, 1, msg::bad_input_class},
      {"uint64 volume", class_id::uint64, {2, 2}, {3, 3}, 0, 1, msg::bad_input_class},
      {"t before size", class_id::uint8, {2, 2}, {2, 1}, 0, 300, msg::bad_threshold_value},
      {"kernel of 2", class_id::float64, {2, 2}, {1, 2}, 0, 1, msg::not_implemented},
      {"kernel of 4", class_id::float64, {2, 2}, {2, 2}, 0, 1, msg::not_implemented},
      {"kernel 3x2", class_id::float64, {2, 2}, {3, 2}, 0, 1, msg::bad_kernel_shape},
      {"kernel 3x3x2", class_id::float64, {2, 2}, {3, 3, 2}, 0, 1, msg::bad_kernel_shape},
      {"kernel 1x3", class_id::float64, {2, 2}, {1, 3}, 0, 1, nullptr},
      {"kernel 3x1x5", class_id::float64, {2, 2, 2}, {3, 1, 5}, 0, 1, nullptr},
  };
  for (const argument_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_context ctx;
    owned_array v(c.volume_class, c.volume_dims);
    owned_array k(class_id::float64, c.kernel_dims);
    // Writing to an empty kernel would be out of bounds. The 1 matters for the 1x1 kernels, whose
    // value is checked as a code.
    if (!k.view.empty()) k.at<double>()[0] = 1;
    const volume_filter_result r = ctx.run(v.view, k.view, c.outtype, c.threshold);
    EXPECT_EQ(message(r), c.expected ? c.expected : "(none)");
    if (c.expected) {
      EXPECT_TRUE(ctx.masks.requests.empty()) << "mask function called after an error";
    }
  }
}

// The extents are acceptable here, so the class alone causes the refusal: kernels have to be
// float64.
TEST(VolumeFilterCore, KernelOfWrongClassIsRejected) {
  run_context ctx;
  owned_array v(class_id::float64, {2, 2});
  owned_array k(class_id::float32, {3, 3});
  EXPECT_EQ(message(ctx.run(v.view, k.view)), msg::bad_kernel);
}

TEST(VolumeFilterCore, ViewsWhoseElementCountOverflowsAreRefused) {
  // Data never read: the extents alone are refused.
  double cell = 1;
  // The wrapped product is not zero, so a plain test for an empty array would let it through. The
  // shift needs a size_t of more than 32 bits.
  const std::size_t half = std::size_t{1} << 32;
  // 2^65 + 2^32 elements, which wrap to 2^32 in 64 bits.
  const typed_array huge{class_id::float64, {2 * half + 1, half, 1}, &cell};
  // Valid both as a volume and as a kernel, so in each pair below only the other argument can
  // cause the message.
  const typed_array small{class_id::float64, {1, 1}, &cell};
  run_context ctx;
  EXPECT_EQ(message(ctx.run(huge, small)), msg::bad_volume);
  EXPECT_EQ(message(ctx.run(small, huge)), msg::bad_kernel);
  // Extents that announce elements together with a null pointer get the same messages as a bad
  // shape, again before the mask function is called.
  const typed_array no_data{class_id::float64, {2, 2}, nullptr};
  EXPECT_EQ(message(ctx.run(no_data, small)), msg::bad_volume);
  EXPECT_EQ(message(ctx.run(small, no_data)), msg::bad_kernel);
  EXPECT_TRUE(ctx.masks.requests.empty());
}

struct threshold_case {
  class_id cls;
  double t;
  bool accepted;
};

// For most integer classes the lower limit is exact and the upper one lies half a unit above the
// maximum, excluded: int8 takes -128 and 127.49 but not -128.01 or 127.5. For uint32 the half
// itself is still accepted. For float32 the limit is where conversion from double gives infinity,
// halfway between the largest float and 2^128.
TEST(VolumeFilterCore, ThresholdLimitsByClass) {
  const std::vector<threshold_case> cases = {
      {class_id::logical, 0, true},
      {class_id::logical, 1, true},
      {class_id::logical, -0.01, false},
      {class_id::logical, 1.01, false},
      {class_id::float64, -1e300, true},
      {class_id::float32, 3.4e38, true},
      {class_id::float32, 0x1.fffffefffffffp127, true},
      {class_id::float32, 0x1.ffffffp127, false},  // rounds to infinity
      {class_id::float32, -1e39, false},
      {class_id::int8, -128, true},
      {class_id::int8, -128.01, false},
      {class_id::int8, 127.49, true},
      {class_id::int8, 127.5, false},
      {class_id::uint8, 0, true},
      {class_id::uint8, -0.01, false},
      {class_id::uint8, 255.49, true},
      {class_id::uint8, 255.5, false},
      {class_id::int16, -32768, true},
      {class_id::int16, -32768.5, false},
      {class_id::int16, 32767.5, false},
      {class_id::uint16, 65535.49, true},
      {class_id::uint16, 65535.5, false},
      {class_id::int32, -2147483648.0, true},
      {class_id::int32, -2147483649.0, false},
      {class_id::int32, 2147483647.49, true},
      {class_id::int32, 2147483647.5, false},
      {class_id::uint32, 4294967295.5, true},
      {class_id::uint32, 4294967295.51, false},
      {class_id::uint32, -1, false},
  };
  for (const threshold_case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.cls)) + " t=" + std::to_string(c.t));
    // The limit is checked twice, on the helper alone and through a whole run, so a run that
    // stopped consulting it would show up.
    EXPECT_EQ(volume_threshold_error(c.cls, c.t) == nullptr, c.accepted);
    run_context ctx;
    owned_array v(c.cls, {2, 2});
    // A weight of 1 in the middle of a 3x1 kernel takes the general path, and output type 2 keeps
    // doubles, so no conversion of the output takes part.
    owned_array k = make_array<double>(class_id::float64, {3, 1}, {0, 1, 0});
    EXPECT_EQ(message(ctx.run(v.view, k.view, 2, c.t)),
              c.accepted ? "(none)" : msg::bad_threshold_value);
  }
  // A class that is not numeric or logical is refused for its class, even with a threshold as
  // harmless as 0.
  EXPECT_STREQ(volume_threshold_error(class_id::text, 0), msg::bad_input_class);
}

// ---- special kernels: selectors and codes ---------------------------------

struct special_case {
  double k;
  const char* expected;  // null: accepted
  // Follows from the truncated kernel value: -1 below zero, 0 from 0 to 63, and 1 from 64 up. So
  // -0.5 truncates to 0 and gets selector 0. Rows that end in an error do not read this field or
  // the next.
  double selector;
  bool padded;  // codes 1 to 4 ask for the padded mask
};

TEST(VolumeFilterCore, SpecialKernelSelectorsAndCodes) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<special_case> cases = {
      {0.9, nullptr, 0, false},
      {-0.5, nullptr, 0, false},
      {-64, nullptr, -1, false},
      {64, nullptr, 1, false},
      {63.9, nullptr, 0, true /*code 63*/},
      {1, nullptr, 0, true},
      {4.99, nullptr, 0, true},
      {-63, nullptr, -1, true},
      {-60, nullptr, -1, true},
      {65, nullptr, 1, true},
      {68, nullptr, 1, true},
      {127, nullptr, 1, true},
      {5, msg::not_implemented, 0, false},
      {-59, msg::not_implemented, 0, false},
      {69, msg::not_implemented, 0, false},
      {-64.5, msg::bad_kernel_value, 0, false},
      {127.5, msg::bad_kernel_value, 0, false},
      {inf, msg::bad_kernel_value, 0, false},
      {std::nan(""), msg::bad_kernel_value, 0, false},
  };
  for (const special_case& c : cases) {
    SCOPED_TRACE("k=" + std::to_string(c.k));
    // Codes 5 to 63 are not implemented, so 63.9 and 127 fail as well.
    const int s = std::isfinite(c.k) ? static_cast<int>(c.k) : 0;
    // Three ranges of 64 values fold onto the codes 0 to 63: -63, 1 and 65 all give code 1, and
    // -60 and 68 give code 4. Non-finite values were replaced by 0 above, because converting them
    // to int is undefined.
    const int code = s < 0 ? s + 64 : s < 64 ? s : s - 64;
    // The row's own message goes first. For 127.5 truncation would give code 63 and
    // not_implemented, but the value is already out of range and the core reports that.
    const char* expected = c.expected ? c.expected : code >= 5 ? msg::not_implemented : nullptr;
    run_context ctx;
    owned_array v = make_array<double>(class_id::float64, {3, 2}, {0, 2, 0, 3, 0, 1});
    owned_array k = scalar_kernel(c.k);
    const volume_filter_result r = ctx.run(v.view, k.view, 0, 0.5);
    ASSERT_EQ(message(r), expected ? expected : "(none)");
    if (expected) {
      EXPECT_TRUE(ctx.masks.requests.empty());
      continue;
    }
    ASSERT_EQ(ctx.masks.requests.size(), 1u);
    const mask_request& q = ctx.masks.requests[0];
    // Compares addresses: the mask function has to receive the caller's view itself, not a copy of
    // it.
    EXPECT_EQ(q.volume, &v.view);
    EXPECT_EQ(q.threshold, 0.5);
    EXPECT_EQ(q.selector, c.selector);
    EXPECT_EQ(q.form, 1);
    EXPECT_EQ(q.padded, c.padded);
    if (c.padded) {
      EXPECT_EQ(q.outputs, 2);
      // One element is added on both sides of each axis, with the third extent of a 2-D volume
      // taken as 1: 3+2, 2+2 and 1+2.
      EXPECT_EQ(q.padded_size, (std::array<std::size_t, 3>{5, 4, 3}));
      EXPECT_FALSE(r.output_from_mask);
      EXPECT_EQ(r.output.cls, class_id::logical);
      EXPECT_EQ(r.output.dims, v.view.dims);
    } else {
      // Code 0: the mask comes back unchanged.
      EXPECT_EQ(q.outputs, 1);
      EXPECT_TRUE(r.output_from_mask);
      // The same data pointer shows that nothing was copied. Accordingly neither working memory
      // nor an output array may have been requested.
      EXPECT_EQ(r.output.data, ctx.masks.results[0]->view.data);
      EXPECT_EQ(ctx.memory.calls, 0);
      EXPECT_TRUE(ctx.outputs.made.empty());
    }
  }
}

// ---- special kernels: erosion and dilation --------------------------------

// Neighbourhood index lists written out independently of the core's tables.
std::vector<int> neighbourhood_indices(int points) {
  // An index is (dx+1) + 3(dy+1) + 9(dz+1), with offsets from -1 to 1, so 13 is the centre. The
  // other six are its direct neighbours: 12 and 14 along x, 10 and 16 along y, 4 and 22 along z.
  if (points == 7) return {4, 10, 12, 13, 14, 16, 22};
  std::vector<int> all;
  for (int i = 0; i < 27; ++i) {
    // These are the eight offsets that are nonzero on all three axes. Leaving them out of 27 gives
    // the 19 points.
    const bool corner =
        i == 0 || i == 2 || i == 6 || i == 8 || i == 18 || i == 20 || i == 24 || i == 26;
    if (points == 27 || !corner) all.push_back(i);
  }
  return all;
}

// Direct morphology on the unpadded mask: outside the volume counts as unset.
std::vector<std::uint8_t> direct_morphology(const std::vector<std::uint8_t>& m, std::size_t x,
                                            std::size_t y, std::size_t z, int code) {
  // Erosion (code 1) and code 4 both use the full 27 points; they differ in how the hits are
  // judged at the end.
  const int points = code == 2 ? 7 : code == 3 ? 19 : 27;
  const std::vector<int> nb = neighbourhood_indices(points);
  std::vector<std::uint8_t> out(x * y * z);
  for (std::size_t k = 0; k < z; ++k)
    for (std::size_t j = 0; j < y; ++j)
      for (std::size_t i = 0; i < x; ++i) {
        int hits = 0;
        for (int e : nb) {
          // Splits the index back into offsets: 22 gives 0, 0 and 1, the element one slice further
          // on. Signed arithmetic is needed, because a neighbour of element 0 has coordinate -1.
          const long a = long(i) + e % 3 - 1, b = long(j) + (e / 3) % 3 - 1,
                     c = long(k) + e / 9 - 1;
          // A neighbour outside adds no hit. Erosion can therefore not reach 27 hits on the
          // border, while dilation simply goes without it.
          if (a < 0 || b < 0 || c < 0 || a >= long(x) || b >= long(y) || c >= long(z)) continue;
          hits += m[std::size_t(a) + x * (std::size_t(b) + y * std::size_t(c))] != 0;
        }
        // Erosion needs the whole neighbourhood set; the dilations need a single hit, which may be
        // the centre itself.
        out[i + x * (j + y * k)] = code == 1 ? hits == int(nb.size()) : hits > 0;
      }
  return out;
}

struct morphology_case {
  dims_t dims;
  double density;
};

TEST(VolumeFilterCore, ErosionAndDilationMatchDirectComputation) {
  const std::vector<morphology_case> cases = {
      {{7, 6, 5}, 0.1}, {{7, 6, 5}, 0.5}, {{7, 6, 5}, 0.9}, {{20, 3, 4}, 0.7},
      {{9, 8}, 0.6},    {{1, 5, 4}, 0.8}, {{6, 6, 6}, 1.0}, {{4, 4, 4}, 0.0},
  };
  // The reported count may influence which counting method is chosen, but not the result. Hence a
  // missing, far too small or far too large count has to give the same output.
  const std::vector<test_masks::count_mode> modes = {
      test_masks::count_mode::exact, test_masks::count_mode::not_given, test_masks::count_mode::one,
      test_masks::count_mode::huge};
  std::mt19937 gen(7);
  for (const morphology_case& c : cases) {
    owned_array v(class_id::logical, c.dims);
    const std::size_t n = v.view.numel();
    std::bernoulli_distribution set(c.density);
    std::vector<std::uint8_t> m(n);
    // The same draw goes into the volume and into a plain copy, so the direct computation does not
    // depend on the array under test.
    for (std::size_t i = 0; i < n; ++i) m[i] = v.at<std::uint8_t>()[i] = set(gen);
    const std::size_t x = v.view.extent(0), y = v.view.extent(1), z = v.view.extent(2);
    for (int code = 1; code <= 4; ++code) {
      const std::vector<std::uint8_t> expected = direct_morphology(m, x, y, z, code);
      for (test_masks::count_mode mode : modes) {
        SCOPED_TRACE("dims " + std::to_string(x) + "x" + std::to_string(y) + "x" +
                     std::to_string(z) + " density " + std::to_string(c.density) + " code " +
                     std::to_string(code) + " count mode " +
                     std::to_string(static_cast<int>(mode)));
        run_context ctx;
        ctx.masks.counting = mode;
        // The fraction is cut off, so 1.5 still means code 1. This keeps the truncation covered
        // along with the morphology.
        owned_array k = scalar_kernel(code + 0.5);
        // A threshold of 0.5 lies between the two logical values, so the mask equals the volume.
        const volume_filter_result r = ctx.run(v.view, k.view, 0, 0.5);
        ASSERT_EQ(message(r), "(none)");
        ASSERT_EQ(r.output.cls, class_id::logical);
        ASSERT_EQ(r.output.dims, c.dims);
        const auto* out = r.output.as<std::uint8_t>();
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + n), expected);
      }
    }
  }
}

TEST(VolumeFilterCore, ErosionNeverSetsTheBorder) {
  struct border_case {
    dims_t dims;
    // Two less on each axis, and nothing if an extent is below 3: 5x4x3 leaves 3*2*1 = 6, while
    // 6x7 is a single slice and leaves 0.
    std::size_t set_inside;  // elements off the border
  };
  const std::vector<border_case> cases = {
      {{5, 4, 3}, 3 * 2 * 1}, {{6, 7}, 0}, {{4, 4, 4}, 8}, {{1, 9, 9}, 0}};
  for (const border_case& c : cases) {
    run_context ctx;
    owned_array v(class_id::logical, c.dims);
    std::fill(v.bytes.begin(), v.bytes.end(), 1);
    owned_array k = scalar_kernel(1);
    const volume_filter_result r = ctx.run(v.view, k.view, 0, 0.5);
    ASSERT_EQ(message(r), "(none)");
    const auto* out = r.output.as<std::uint8_t>();
    const std::size_t x = v.view.extent(0), y = v.view.extent(1), z = v.view.extent(2);
    std::size_t set = 0;
    for (std::size_t kk = 0; kk < z; ++kk)
      for (std::size_t j = 0; j < y; ++j)
        for (std::size_t i = 0; i < x; ++i) {
          // A single slice is the first and the last at once, so all its elements are on the
          // border. The same holds for an extent of 1 along x.
          const bool border =
              i == 0 || j == 0 || kk == 0 || i + 1 == x || j + 1 == y || kk + 1 == z;
          const std::uint8_t e = out[i + x * (j + y * kk)];
          if (border) {
            EXPECT_EQ(e, 0);
          }
          set += e;
        }
    // The total catches the opposite mistake to the loop: an erosion that cleared interior
    // elements too would pass the border check.
    EXPECT_EQ(set, c.set_inside);
  }
}

// Counts by the definition: q receives one from every source p = q - d in
// [lo, hi) with a nonzero mask byte.
std::vector<std::uint8_t> direct_counts(const std::vector<std::uint8_t>& mask, parts::extents3 p,
                                        const std::vector<int>& nb, bool set_to_one) {
  const long px = long(p.x), s = long(p.slice()), total = long(p.total());
  // lo is the index of element (1,1,1), and hi is one past the last interior element. For 5x4x3
  // they are 26 and 34. The range is linear, so it also holds border elements between interior
  // rows, here 29 and 30, and those count if set.
  const long lo = s + px + 1, hi = total - lo;
  std::vector<std::uint8_t> c(p.total());
  for (long q = 0; q < total; ++q)
    for (int e : nb) {
      // The offset is subtracted because the definition looks from the receiver back to its
      // source. It is applied to the linear index, so at a row end it runs on into the next row,
      // as the passes under test must do too.
      const long src = q - ((e % 3 - 1) + ((e / 3) % 3 - 1) * px + (e / 9 - 1) * s);
      if (src < lo || src >= hi || mask[std::size_t(src)] == 0) continue;
      // Adding is bounded by the number of offsets, at most 27, so a byte does not overflow.
      c[std::size_t(q)] = set_to_one ? 1 : c[std::size_t(q)] + 1;
    }
  return c;
}

TEST(VolumeFilterCore, BothCountingWaysGiveTheSameCounts) {
  std::mt19937 gen(11);
  // The larger shapes reach the sweep that takes all offsets together.
  const std::vector<parts::extents3> shapes = {{5, 4, 3},    {40, 30, 9},  {3, 3, 3},   {130, 3, 4},
                                               {9, 1500, 3}, {40, 30, 40}, {37, 19, 45}};
  // The number of points selects the independently written index list for the expected counts; the
  // table is what the core gets.
  const std::vector<std::pair<int, const parts::neighbourhood_table*>> tables = {
      {7, &parts::neighbourhood_7()},
      {19, &parts::neighbourhood_19()},
      {27, &parts::neighbourhood_27()}};
  for (const parts::extents3& p : shapes) {
    for (double density : {0.05, 0.5, 1.0}) {
      std::bernoulli_distribution set(density);
      // The border is set as well, which the ranges of the passes must exclude.
      std::vector<std::uint8_t> mask(p.total());
      for (auto& e : mask) e = set(gen) ? 1 : 0;
      for (const auto& [points, table] : tables) {
        for (bool set_to_one : {false, true}) {
          SCOPED_TRACE(std::to_string(p.x) + "x" + std::to_string(p.y) + "x" + std::to_string(p.z) +
                       " points " + std::to_string(points) + (set_to_one ? " set" : " add"));
          const std::vector<std::uint8_t> expected =
              direct_counts(mask, p, neighbourhood_indices(points), set_to_one);
          for (parts::counting_way way :
               {parts::counting_way::scatter, parts::counting_way::shifted}) {
            // Each way starts from its own zeroed array, so counts left by one way cannot hide an
            // error in the other.
            std::vector<std::uint8_t> counts(p.total());
            parts::count_neighbours(mask.data(), counts.data(), p, *table, way, set_to_one);
            // The whole array is compared, border included, so a write to the wrong side of a row
            // or slice is noticed as well.
            EXPECT_EQ(counts, expected)
                << (way == parts::counting_way::scatter ? "scatter" : "shifted");
          }
        }
      }
    }
  }
}

TEST(VolumeFilterCore, NeighbourhoodTablesHoldTheirPoints) {
  const std::vector<std::pair<int, const parts::neighbourhood_table*>> tables = {
      {7, &parts::neighbourhood_7()},
      {19, &parts::neighbourhood_19()},
      {27, &parts::neighbourhood_27()}};
  for (const auto& [points, table] : tables) {
    std::vector<int> ones;
    for (int i = 0; i < 27; ++i)
      if ((*table)[std::size_t(i)]) ones.push_back(i);
    // Both lists are in ascending order, so equality also proves that the table holds no extra
    // point.
    EXPECT_EQ(ones, neighbourhood_indices(points)) << points;
  }
}

// Scatter is chosen when there are more than 6 elements per set one, otherwise the shifted way. A
// count of 0 means not given, and the set bytes among the first elements are counted instead. In
// the fourth row that finds 1, so 7/1 is above 6; counting all nine bytes would find 3 and reverse
// the choice.
TEST(VolumeFilterCore, CountingWayFollowsTheDensity) {
  struct way_case {
    std::size_t elements;
    double count;
    std::vector<std::uint8_t> mask;
    parts::counting_way expected;
  };
  using w = parts::counting_way;
  const std::vector<way_case> cases = {
      {70, 10, {}, w::scatter},  // 7 > 6
      {60, 10, {}, w::shifted},  // exactly 6
      {6, 1, {}, w::shifted},
      {7, 0, {0, 1, 0, 0, 0, 0, 0, 1, 1}, w::scatter},  // counted among the first 7: 1
      {6, 0, {1, 0, 0, 0, 0, 0, 1}, w::shifted},        // 6 / 1 is not above 6
      {4, 0, {0, 0, 0, 0, 1}, w::scatter},              // nothing set among the first 4
  };
  for (const way_case& c : cases) {
    std::vector<std::uint8_t> mask = c.mask;
    // The mask must be at least as long as the stated number of elements, which may be read in
    // full. Taking the larger length keeps the set bytes placed beyond that number as bait.
    mask.resize(std::max(mask.size(), c.elements));
    EXPECT_EQ(parts::choose_counting_way(c.elements, c.count, mask.data()), c.expected)
        << c.elements << " / " << c.count;
  }
}

// ---- general kernels ------------------------------------------------------

std::size_t clamp_index(long i, std::size_t n) {
  // Signed, so that positions before the start can be passed: with n = 5, -2 gives 0 and 7 gives
  // 4. n must be at least 1, since clamp needs its lower bound not to exceed the upper.
  return std::size_t(std::clamp<long>(i, 0, long(n) - 1));
}

// The convolution by its definition: in kernel order, sum K(kx,ky,kz) *
// V(x + rx - kx, ...) over the edge-replicated volume, zero weights skipped.
std::vector<double> direct_convolution(const std::vector<double>& v, std::size_t x, std::size_t y,
                                       std::size_t z, const std::vector<double>& k, std::size_t kx,
                                       std::size_t ky, std::size_t kz) {
  std::vector<double> out(x * y * z);
  // The extents are odd, so half of them, rounded down, is the middle: 2 for an extent of 5.
  const long rx = long(kx / 2), ry = long(ky / 2), rz = long(kz / 2);
  for (std::size_t c = 0; c < z; ++c)
    for (std::size_t b = 0; b < y; ++b)
      for (std::size_t a = 0; a < x; ++a) {
        double sum = 0;
        for (std::size_t l = 0; l < kz; ++l)
          for (std::size_t j = 0; j < ky; ++j)
            for (std::size_t i = 0; i < kx; ++i) {
              const double w = k[i + kx * (j + ky * l)];
              // Skipping matters beyond speed: 0 times an infinity would be NaN. A NaN weight
              // compares unequal to 0 and is therefore used.
              if (w == 0) continue;
              // The kernel runs against the volume: with an extent of 3, weight 0 meets the
              // element to the right and weight 2 the one to the left.
              const std::size_t sa = clamp_index(long(a) + rx - long(i), x);
              const std::size_t sb = clamp_index(long(b) + ry - long(j), y);
              const std::size_t sc = clamp_index(long(c) + rz - long(l), z);
              // Floating-point addition is not associative, so this order of terms is part of what
              // is compared. Any other loop order could change the last bits.
              sum += v[sa + x * (sb + y * sc)] * w;
            }
        out[a + x * (b + y * c)] = sum;
      }
  return out;
}

struct convolution_case {
  dims_t volume;
  dims_t kernel;
};

// Equality to the bit requires the core to add the products in kernel order and to round them as
// the direct loop does. Some kernels are larger than the volume, such as 5x5x5 on 2x3x4, so that
// padding reaches past the opposite edge.
TEST(VolumeFilterCore, ConvolutionMatchesDirectComputationBitForBit) {
  const std::vector<convolution_case> cases = {
      {{37, 11, 6}, {3, 3, 3}}, {{40, 9, 8}, {5, 3, 1}}, {{19, 17, 9}, {7, 7, 7}},
      {{33, 5}, {1, 3}},        {{33, 5}, {5, 5}},       {{21, 6}, {3, 3, 3}},
      {{2, 3, 4}, {5, 5, 5}},   {{1, 1, 1}, {3, 1, 3}},  {{64, 3, 2}, {9, 1, 3}},
      {{5, 6, 7}, {1, 1, 7}},
  };
  std::mt19937 gen(3);
  for (const convolution_case& c : cases) {
    owned_array v(class_id::float64, c.volume);
    owned_array k(class_id::float64, c.kernel);
    const std::vector<double> values = random_values(v.view.numel(), gen);
    std::vector<double> weights = random_values(k.view.numel(), gen, -1, 1);
    // Starts at weight 0, so every kernel here has at least one skipped tap.
    for (std::size_t i = 0; i < weights.size(); i += 4) weights[i] = 0;  // some taps skipped
    std::copy(values.begin(), values.end(), v.at<double>());
    std::copy(weights.begin(), weights.end(), k.at<double>());
    const std::size_t x = v.view.extent(0), y = v.view.extent(1), z = v.view.extent(2);
    const std::vector<double> expected = direct_convolution(
        values, x, y, z, weights, k.view.extent(0), k.view.extent(1), k.view.extent(2));
    SCOPED_TRACE(std::to_string(x) + "x" + std::to_string(y) + "x" + std::to_string(z) +
                 " kernel " + std::to_string(k.view.extent(0)) + "x" +
                 std::to_string(k.view.extent(1)) + "x" + std::to_string(k.view.extent(2)));
    run_context ctx;
    const volume_filter_result r = ctx.run(v.view, k.view, 2, 1.0);
    ASSERT_EQ(message(r), "(none)");
    ASSERT_EQ(ctx.masks.requests.size(), 1u);
    const mask_request& q = ctx.masks.requests[0];
    // A general kernel asks the mask function for a plain padded copy in doubles, so the caller's
    // threshold of 1.0 is not passed on.
    EXPECT_EQ(q.threshold, 0);
    EXPECT_EQ(q.selector, 2);
    EXPECT_EQ(q.form, 2);
    EXPECT_EQ(q.outputs, 1);
    // Each side gets the kernel extent less one, twice the kernel's radius. A 37x11x6 volume with
    // a 3x3x3 kernel is asked for as 41x15x10, and an extent of 1 adds nothing.
    EXPECT_EQ(q.padded_size, (std::array<std::size_t, 3>{x + 2 * (k.view.extent(0) - 1),
                                                         y + 2 * (k.view.extent(1) - 1),
                                                         z + 2 * (k.view.extent(2) - 1)}));
    ASSERT_EQ(r.output.cls, class_id::float64);
    ASSERT_EQ(r.output.dims, c.volume);
    const double* out = r.output.as<double>();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Comparing bytes also tells -0 from +0, which compare equal as doubles.
      ASSERT_EQ(std::memcmp(&out[i], &expected[i], sizeof(double)), 0)
          << "element " << i << ": " << out[i] << " vs " << expected[i];
    }
  }
}

TEST(VolumeFilterCore, EdgeReplicationClampsIntoTheInterior) {
  // The margins differ per axis, so swapped axes would show. The z margin of 3 is larger than the
  // interior's 2 slices, so the fill cannot be a mere mirror or shift of the interior.
  const parts::extents3 inner{3, 2, 2}, h{2, 1, 3};
  const parts::extents3 p{inner.x + 2 * h.x, inner.y + 2 * h.y, inner.z + 2 * h.z};
  // -99 cannot occur in the interior, so a margin element that was not written is recognised.
  std::vector<double> b(p.total(), -99);
  auto interior = [&](std::size_t i, std::size_t j, std::size_t k) {
    // Encodes the position in the digits, unique because the extents are below 10: 112 can only be
    // i = 2, j = 1, k = 1.
    return 100.0 * k + 10.0 * j + i;
  };
  for (std::size_t k = 0; k < inner.z; ++k)
    for (std::size_t j = 0; j < inner.y; ++j)
      for (std::size_t i = 0; i < inner.x; ++i)
        b[(i + h.x) + p.x * ((j + h.y) + p.y * (k + h.z))] = interior(i, j, k);
  parts::replicate_edges(b.data(), p, h);
  for (std::size_t k = 0; k < p.z; ++k)
    for (std::size_t j = 0; j < p.y; ++j)
      for (std::size_t i = 0; i < p.x; ++i) {
        // With a margin of 2 along x, padded index 0 becomes -2 and clamps to 0, while index 6
        // becomes 4 and clamps to 2, the last of 3.
        const double e = interior(clamp_index(long(i) - long(h.x), inner.x),
                                  clamp_index(long(j) - long(h.y), inner.y),
                                  clamp_index(long(k) - long(h.z), inner.z));
        EXPECT_EQ(b[i + p.x * (j + p.y * k)], e) << i << "," << j << "," << k;
      }
}

owned_array middle_weight_kernel(dims_t dims, double w = 1) {
  owned_array k(class_id::float64, dims);
  // Half the element count is the centre only when all extents are odd: 3x3x3 gives 13, and 5x1x3
  // gives 7, which is element (2,0,1). The other weights have to be zero from construction.
  k.at<double>()[k.view.numel() / 2] = w;
  return k;
}

TEST(VolumeFilterCore, MiddleWeightGivesTheInteriorBack) {
  std::mt19937 gen(5);
  const std::vector<double> values = random_values(6 * 5 * 4, gen);
  owned_array v = make_array<double>(class_id::float64, {6, 5, 4}, values);
  for (const dims_t& kd : std::vector<dims_t>{{3, 3, 3}, {5, 1, 3}, {1, 7}}) {
    run_context ctx;
    owned_array k = middle_weight_kernel(kd);
    const volume_filter_result d = ctx.run(v.view, k.view, 2, 0.5);
    ASSERT_EQ(message(d), "(none)");
    // Exact equality is justified, because the one product is the value times 1 and nothing else
    // is added.
    EXPECT_EQ(std::vector<double>(d.output.as<double>(), d.output.as<double>() + values.size()),
              values);
    const volume_filter_result l = ctx.run(v.view, k.view, 1, 0.5);
    ASSERT_EQ(message(l), "(none)");
    ASSERT_EQ(l.output.cls, class_id::logical);
    // Logical output of a general kernel is set from the threshold upwards, equality included,
    // unlike the strict comparison in the mask function.
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(l.output.as<std::uint8_t>()[i], values[i] >= 0.5);
  }
}

TEST(VolumeFilterCore, ZeroWeightsNextToInfinitiesContributeNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  // Infinite neighbours all round the finite middle elements.
  owned_array v = make_array<double>(class_id::float64, {5, 1}, {inf, 2, -inf, 3, inf});
  run_context ctx;
  owned_array k = make_array<double>(class_id::float64, {3, 1}, {0, 1.5, 0});
  const volume_filter_result r = ctx.run(v.view, k.view, 2);
  ASSERT_EQ(message(r), "(none)");
  // At both ends the middle weight meets an infinity and keeps it. Inside, 2 and 3 become 3 and
  // 4.5, where a product of 0 and an infinity would have left NaN.
  const std::vector<double> expected = {inf, 3, -inf, 4.5, inf};
  EXPECT_EQ(std::vector<double>(r.output.as<double>(), r.output.as<double>() + 5), expected);
  // A NaN weight is not skipped.
  owned_array kn = make_array<double>(class_id::float64, {3, 1}, {0, 1, std::nan("")});
  // The volume's edge elements are replicated, so the NaN weight meets some value at every
  // position and spoils all five sums.
  const volume_filter_result n = ctx.run(v.view, kn.view, 2);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(n.output.as<double>()[i])) << i;
}

TEST(VolumeFilterCore, TwoDimensionalVolumeWithThreeDimensionalKernel) {
  // The single slice is replicated: a 1x1x3 kernel sums it three times.
  owned_array v = make_array<double>(class_id::float64, {2, 2}, {1, 2, 3, 4});
  // Weights of different size show how often each was used: 1+10+100 = 111 per unit, so a missing
  // or doubled slice would change a digit.
  owned_array k = make_array<double>(class_id::float64, {1, 1, 3}, {1, 10, 100});
  run_context ctx;
  const volume_filter_result r = ctx.run(v.view, k.view, 2);
  ASSERT_EQ(message(r), "(none)");
  // The padded copy has three extents, but the output takes its dims from the volume and stays
  // 2-D.
  EXPECT_EQ(r.output.dims, (dims_t{2, 2}));
  EXPECT_EQ(std::vector<double>(r.output.as<double>(), r.output.as<double>() + 4),
            (std::vector<double>{111, 222, 333, 444}));
}

// One element of a given class through the middle weight.
struct conversion_case {
  class_id volume_class;
  double stored;  // value in the volume
  double weight;  // middle weight
  // 0 keeps the volume's class, 1 gives logical, 2 double and 3 single precision.
  int outtype;
  double threshold;
  double expected;  // stored output, read back as a double
};

TEST(VolumeFilterCore, OutputClassesRoundAndWrap) {
  const double big = 1e12;
  // Signed classes round halves away from zero. Unsigned ones add 0.5 and truncate, so -3 becomes
  // -2.5, then -2, stored as 254 in uint8. Eight and 16-bit results keep the low bits: 30000*2 =
  // 60000 less 65536 is -5536. Values are held at a 32-bit limit before that, which is why 1e12
  // ends as 255 and not as its own low byte, 0.
  const std::vector<conversion_case> cases = {
      {class_id::int8, 100, 2, 0, 1, -56},  // 200 wraps
      {class_id::int8, 50, 2.5, 0, 1, 125},
      {class_id::int8, 5, 0.5, 0, 1, 3},  // 2.5 away from zero
      {class_id::int8, 5, -0.5, 0, 1, -3},
      {class_id::int8, 6, -0.25, 0, 1, -2},  // -1.5
      {class_id::uint8, 3, -1, 0, 1, 254},   // -3 wraps
      {class_id::uint8, 5, 0.5, 0, 1, 3},
      {class_id::uint8, 1, -0.4, 0, 1, 0},   // -0.4 + 0.5 truncates to 0
      {class_id::uint8, 200, 2, 0, 1, 144},  // 400 wraps
      {class_id::int16, 30000, 2, 0, 1, -5536},
      {class_id::uint16, 35000, 2, 0, 1, 4464},
      {class_id::int32, 1000000000, 2, 0, 1, 2000000000},
      {class_id::int32, -1000000000, 2.1, 0, 1, -2100000000},
      {class_id::int32, 2000000000, 2, 0, 1, 2147483647},       // held at the limit
      {class_id::uint32, 4000000000.0, 1, 0, 1, 4000000000.0},  // from 2^31 up, exact
      {class_id::uint32, 3, -1, 0, 1, 4294967294.0},
      {class_id::uint32, 4000000000.0, 2, 0, 1, 4294967295.0},  // held at the limit
      {class_id::float32, 0.1, 1, 0, 1, static_cast<double>(0.1f)},
      {class_id::float64, 0.1, 1, 3, 1, static_cast<double>(0.1f)},
      {class_id::int8, 3, 1, 2, 1, 3},
      {class_id::float64, 0.1, 3, 2, 1, 0.1 * 3},
      {class_id::float64, 2, 0.5, 1, 1, 1},  // v = t
      {class_id::float64, 2, 0.49, 1, 1, 0},
      {class_id::logical, 1, 0.7, 0, 0.7, 1},  // logical volume: logical output
      {class_id::logical, 1, 0.6, 0, 0.7, 0},
      {class_id::uint8, 1, big, 0, 1, 255},
  };
  for (const conversion_case& c : cases) {
    SCOPED_TRACE("class " + std::to_string(static_cast<int>(c.volume_class)) + " value " +
                 std::to_string(c.stored) + " weight " + std::to_string(c.weight));
    owned_array v(c.volume_class, {1, 1});
    dispatch_numeric_or_logical(c.volume_class, [&](auto tag) {
      using T = typename decltype(tag)::type;
      v.at<T>()[0] = static_cast<T>(c.stored);
    });
    // Three elements are needed to reach the general path; a 1x1 kernel would be taken as a code.
    // The zero weights are skipped, so the single product decides the result.
    owned_array k = make_array<double>(class_id::float64, {1, 3}, {0, c.weight, 0});
    run_context ctx;
    const volume_filter_result r = ctx.run(v.view, k.view, c.outtype, c.threshold);
    ASSERT_EQ(message(r), "(none)");
    // The class has to match before the value is compared, since a value such as 1 reads the same
    // from several classes.
    const class_id expected_class = c.outtype == 1   ? class_id::logical
                                    : c.outtype == 2 ? class_id::float64
                                    : c.outtype == 3 ? class_id::float32
                                                     : c.volume_class;
    ASSERT_EQ(r.output.cls, expected_class);
    EXPECT_EQ(element_as_double(r.output, 0), c.expected);
  }
}

// NaN gives 0 and out-of-range values are held at a limit, so no conversion has an undefined
// result. The unsigned form has a signed lower limit: -1e300 is held at -2^31 and stored as
// 2147483648.
TEST(VolumeFilterCore, RoundingLimitsOfTheIntegerForms) {
  const double nan = std::nan("");
  EXPECT_EQ(parts::round_to_int32(nan), 0);
  EXPECT_EQ(parts::round_to_int32(2147483647.4), 2147483647);
  EXPECT_EQ(parts::round_to_int32(2147483647.5), 2147483647);
  // Written as a difference because 2147483648 does not fit in an int, so its negation would have
  // a wider type.
  EXPECT_EQ(parts::round_to_int32(-2147483648.4), -2147483647 - 1);
  EXPECT_EQ(parts::round_to_int32(-1e300), -2147483647 - 1);
  EXPECT_EQ(parts::round_to_uint32(nan), 0u);
  EXPECT_EQ(parts::round_to_uint32(4294967294.6), 4294967295u);
  EXPECT_EQ(parts::round_to_uint32(1e300), 4294967295u);
  EXPECT_EQ(parts::round_to_uint32(2147483648.0), 2147483648u);
  EXPECT_EQ(parts::round_to_uint32(-2147483648.0), 2147483649u);  // -2^31 + 1, wrapped
  EXPECT_EQ(parts::round_to_uint32(-1e300), 2147483648u);
}

// ---- failures -------------------------------------------------------------

struct failure_case {
  const char* name;
  // NaN is a marker for the test and is not put into a kernel.
  double kernel_value;  // NaN: a 3x3 general kernel
  // Counts requests to the working memory. Allocation 1 is the count array on the special path and
  // the accumulator on the general one.
  int fail_allocation;  // 1-based, 0 for none
  test_factory::mode factory;
  bool wrong_mask_size;
  const char* expected;
};

TEST(VolumeFilterCore, FailuresEndInTheirMessagesWithoutLeaks) {
  const double general = std::nan("");
  using fm = test_factory::mode;
  // The same failure has different messages on the two paths: an output that cannot be created is
  // creating_array for a special kernel and creating_temporary for a general one.
  const std::vector<failure_case> cases = {
      {"special: count array", 1, 1, fm::normal, false, msg::creating_array},
      {"special: output", 3, 0, fm::fail_creation, false, msg::creating_array},
      {"special: output data", 4, 0, fm::no_data, false, msg::getting_pointer},
      {"special: mask of wrong size", 2, 0, fm::normal, true, msg::bad_mask_result},
      {"general: accumulator", general, 1, fm::normal, false, msg::creating_array},
      {"general: output", general, 0, fm::fail_creation, false, msg::creating_temporary},
      {"general: output data", general, 0, fm::no_data, false, msg::getting_pointer},
      {"general: copy of wrong size", general, 0, fm::normal, true, msg::bad_mask_result},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.name);
    run_context ctx;
    // The faults have to be set before the run; afterwards run() itself checks that nothing stayed
    // allocated.
    ctx.memory.fail_at = c.fail_allocation;
    ctx.outputs.how = c.factory;
    ctx.masks.wrong_size = c.wrong_mask_size;
    owned_array v = make_array<double>(class_id::float64, {4, 3, 2}, std::vector<double>(24, 2.0));
    // For the general rows the 3x3 kernel has more than four elements and odd extents, so it
    // passes the argument checks and the intended failure is reached.
    owned_array k =
        std::isnan(c.kernel_value) ? middle_weight_kernel({3, 3}) : scalar_kernel(c.kernel_value);
    const volume_filter_result r = ctx.run(v.view, k.view, 0, 1.0);
    EXPECT_EQ(message(r), c.expected);
  }
}

TEST(VolumeFilterCore, ProviderErrorsLeaveNoWorkingMemory) {
  run_context ctx;
  owned_array v = make_array<double>(class_id::float64, {3, 3}, std::vector<double>(9, 1.0));
  owned_array k = middle_weight_kernel({3, 3});
  // The core has to let an exception of the mask function pass through to its caller, not turn it
  // into a message.
  const mask_provider failing = [](const mask_request&) -> mask_result {
    throw std::runtime_error("host");
  };
  EXPECT_THROW(run_volume_filter(v.view, k.view, 0, 1.0, failing, ctx.memory, ctx.outputs),
               std::runtime_error);
  // Called directly here, because an exception would leave run_context::run before its own check
  // of live.
  EXPECT_EQ(ctx.memory.live, 0);
  // A provider without a function is not called: the run ends in the same message as an unusable
  // mask and does not throw.
  const volume_filter_result r =
      run_volume_filter(v.view, k.view, 0, 1.0, mask_provider{}, ctx.memory, ctx.outputs);
  EXPECT_EQ(message(r), msg::bad_mask_result);
}

TEST(VolumeFilterCore, UnpaddableExtentsAreRefusedBeforeTheMaskIsAsked) {
  // A view announcing more elements than any padded array could hold; its
  // data is never read.
  double one = 1;
  // With a 64-bit size_t this is 2^62 - 1 elements, which does not overflow by itself and so
  // passes the volume check. Padding does overflow: the special path needs 3x3 such rows, about 9
  // * 2^62, and the 3x3 kernel five, about 5 * 2^62, both above 2^64.
  typed_array v{class_id::float64, {std::numeric_limits<std::size_t>::max() / 4, 1, 1}, &one};
  // Goes through both paths, since they compute different padded sizes; NaN again stands for the
  // general kernel.
  for (double kv : {1.0, std::nan("")}) {
    run_context ctx;
    owned_array k = std::isnan(kv) ? middle_weight_kernel({3, 3}) : scalar_kernel(kv);
    EXPECT_EQ(message(ctx.run(v, k.view)), msg::creating_array);
    EXPECT_TRUE(ctx.masks.requests.empty());
  }
}

}  // namespace
}  // namespace marlin::ext
