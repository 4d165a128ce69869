// label_blobs without a host, against a plain union-find labelling written
// here from the neighbourhoods' definitions: random volumes of several
// shapes and densities under every connectivity code.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "volume/blob_label.h"
#include "volume_test_support.h"

namespace marlin::ext {
namespace {

namespace msg = blob_label_message;
using test::volume::counting_allocator;
using test::volume::dims_t;
using test::volume::owned_array;
using test::volume::test_factory;

// Whether offset (dx, dy, dz) joins two voxels under a code.
bool joins(int code, int dx, int dy, int dz) {
  // The offsets are -1, 0 or 1, so s counts the axes that change: 1 is a shared face, 2 an edge
  // and 3 a corner. Codes 4 and 5 stay within a slice, which is why they test dz.
  const int s = std::abs(dx) + std::abs(dy) + std::abs(dz);
  switch (code) {
    case 1: return s == 1;
    case 2: return s <= 2;
    case 3: return true;
    case 4: return dz == 0 && s == 1;
    default: return dz == 0;
  }
}

// Labels count up from 1 without gaps, so a voxel with label k belongs to the cluster of size
// sizes[k - 1].
struct reference_result {
  std::vector<double> sizes;          // per kept cluster, by first voxel
  std::vector<std::uint32_t> labels;  // per voxel, 0 when not kept
};

// Computes the expected result by a deliberately different route: join all neighbouring pairs,
// count voxels per root, then hand out labels in a last scan. The order of these passes matters,
// because a root is final only once all pairs are joined.
reference_result union_find_labelling(const std::vector<std::uint8_t>& v, std::size_t x,
                                      std::size_t y, std::size_t z, int code,
                                      std::size_t min_size) {
  const std::size_t n = v.size();
  std::vector<std::size_t> parent(n);
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  // Follows parents up to the root and halves the path on the way by pointing a at its
  // grandparent, which keeps later searches short without changing the sets.
  auto root = [&](std::size_t a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  for (std::size_t k = 0; k < z; ++k)
    for (std::size_t j = 0; j < y; ++j)
      for (std::size_t i = 0; i < x; ++i) {
        // Column-major index with x running fastest, the same order as in the host arrays.
        const std::size_t p = i + x * (j + y * k);
        if (!v[p]) continue;
        for (int dz = -1; dz <= 1; ++dz)
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              // joins would accept the zero offset under several codes, so the voxel itself is
              // skipped here.
              if ((dx == 0 && dy == 0 && dz == 0) || !joins(code, dx, dy, dz)) continue;
              // Signed arithmetic lets a neighbour before the first voxel come out as -1 and be
              // rejected; unsigned values would wrap around.
              const long a = static_cast<long>(i) + dx, b = static_cast<long>(j) + dy,
                         c = static_cast<long>(k) + dz;
              if (a < 0 || b < 0 || c < 0 || a >= static_cast<long>(x) ||
                  b >= static_cast<long>(y) || c >= static_cast<long>(z))
                continue;
              const std::size_t q = static_cast<std::size_t>(a) +
                                    x * (static_cast<std::size_t>(b) + y * static_cast<std::size_t>(c));
              // Each pair is met from both sides, and joining it a second time changes nothing.
              // Which voxel ends up as root depends on the order of joins, so labels must not be
              // derived from root indices.
              if (v[q]) parent[root(p)] = root(q);
            }
      }
  std::vector<std::size_t> size(n, 0);
  for (std::size_t p = 0; p < n; ++p)
    if (v[p]) ++size[root(p)];
  reference_result r;
  r.labels.assign(n, 0);
  std::vector<std::uint32_t> label_of_root(n, 0);
  // Marks roots that have been met, so a cluster is recorded once, at its first voxel in scan
  // order.
  std::vector<bool> seen(n, false);
  for (std::size_t p = 0; p < n; ++p) {
    if (!v[p]) continue;
    const std::size_t q = root(p);
    if (!seen[q]) {
      seen[q] = true;
      // A dropped cluster uses up no number: for sizes 2, 4 and 1 with min_size 3, the cluster of
      // 4 gets label 1 and the voxels of the others keep 0.
      if (size[q] >= min_size) {
        r.sizes.push_back(static_cast<double>(size[q]));
        label_of_root[q] = static_cast<std::uint32_t>(r.sizes.size());
      }
    }
    r.labels[p] = label_of_root[q];
  }
  return r;
}

owned_array logical_volume(const dims_t& dims, const std::vector<std::uint8_t>& v) {
  owned_array a(class_id::logical, dims);
  std::copy(v.begin(), v.end(), a.at<std::uint8_t>());
  return a;
}

// The generator is passed by reference, so successive masks differ although the seed is fixed.
std::vector<std::uint8_t> random_mask(std::size_t n, double density, std::mt19937& gen) {
  std::bernoulli_distribution on(density);
  std::vector<std::uint8_t> v(n);
  for (auto& e : v) e = on(gen) ? 1 : 0;
  return v;
}

// Stands in for the cell output: it keeps the matrices in vectors for comparison and can refuse
// one item. The default fail_item of -1 refuses none.
struct recording_cells final : cluster_cells {
  bool made = false;
  std::vector<std::vector<double>> items;
  int fail_item = -1;
  bool create(std::size_t n) noexcept override {
    made = true;
    // Has to run before create_item, which indexes items. All slots are sized here, so the
    // pointers handed out later stay valid while other items are filled.
    items.assign(n, {});
    return true;
  }
  double* create_item(std::size_t j, std::size_t rows) noexcept override {
    if (static_cast<int>(j) == fail_item) return nullptr;
    // Coordinates start at 1, so an entry left at -1 shows a position that was not written.
    items[j].assign(rows * 3, -1);
    return items[j].data();
  }
};

// All four outputs against the reference: same partition, labels in first
// voxel order, l and c in scan order.
void expect_matches_reference(const dims_t& dims, const std::vector<std::uint8_t>& v, int code,
                              std::size_t min_size) {
  // A 2-D shape is treated as a single slice.
  const std::size_t x = dims[0], y = dims[1], z = dims.size() > 2 ? dims[2] : 1;
  const reference_result ref = union_find_labelling(v, x, y, z, code, min_size);
  owned_array volume = logical_volume(dims, v);
  counting_allocator memory;
  test_factory arrays;
  recording_cells cells;
  const blob_label_result r = label_blobs(volume.view, code, min_size, 4, memory, arrays, &cells);
  ASSERT_EQ(r.error, nullptr);
  // The work blocks must be released by the time label_blobs returns; the outputs belong to the
  // factory and are not counted here.
  EXPECT_EQ(memory.live, 0);
  // Sizes, labels and the voxel list are arrays of the factory, while the fourth output goes
  // through cells.
  ASSERT_EQ(arrays.made.size(), 3u);
  const std::size_t n = ref.sizes.size();
  // Must hold before the sizes are read below, since n sets the length of that range.
  ASSERT_EQ(r.clusters, n);
  EXPECT_EQ(r.sizes.dims, (dims_t{1, n}));
  EXPECT_EQ(std::vector<double>(r.sizes.as<double>(), r.sizes.as<double>() + n), ref.sizes);
  EXPECT_EQ(r.labels.cls, class_id::uint32);
  EXPECT_EQ(r.labels.dims, (dims_t{x, y, z}));
  const std::uint32_t* cv = r.labels.as<std::uint32_t>();
  ASSERT_EQ(std::vector<std::uint32_t>(cv, cv + v.size()), ref.labels);

  // The kept sizes add up to the number of labelled voxels, which is the row count of the list and
  // its column stride.
  std::size_t total = 0;
  for (double s : ref.sizes) total += static_cast<std::size_t>(s);
  EXPECT_EQ(r.voxels.dims, (dims_t{total, 4}));
  std::vector<std::vector<double>> cell_rows(n);
  std::vector<double> l_expected(total * 4);
  std::size_t row = 0;
  for (std::size_t p = 0; p < v.size(); ++p) {
    if (ref.labels[p] == 0) continue;
    // Turns the index back into coordinates from 1. In a 9 x 10 x 3 volume, p = 100 gives x = 100
    // % 9 + 1 = 2, y = 11 % 10 + 1 = 2 and z = 100 / 90 + 1 = 2.
    const double xyz[3] = {static_cast<double>(p % x + 1), static_cast<double>(p / x % y + 1),
                           static_cast<double>(p / (x * y) + 1)};
    for (int c = 0; c < 3; ++c) l_expected[c * total + row] = xyz[c];
    l_expected[3 * total + row] = ref.labels[p];
    ++row;
    // Stored voxel by voxel as x, y, z, so the rows have to be transposed below before they match
    // the column-major matrix.
    for (double e : xyz) cell_rows[ref.labels[p] - 1].push_back(e);
  }
  const double* l = r.voxels.as<double>();
  EXPECT_EQ(std::vector<double>(l, l + total * 4), l_expected);
  ASSERT_TRUE(cells.made);
  ASSERT_EQ(cells.items.size(), n);
  for (std::size_t j = 0; j < n; ++j) {
    // Rows x, y, z of cluster j, column-major in the matrix.
    const std::size_t rows = cell_rows[j].size() / 3;
    std::vector<double> expected(rows * 3);
    for (std::size_t i = 0; i < rows; ++i)
      for (int c = 0; c < 3; ++c) expected[c * rows + i] = cell_rows[j][i * 3 + c];
    EXPECT_EQ(cells.items[j], expected) << "cluster " << j + 1;
  }

  // One output: the same sizes, no other output.
  test_factory only;
  // Reuses the allocator, whose live count was back at 0, and passes no cells because the fourth
  // output is not requested.
  const blob_label_result s = label_blobs(volume.view, code, min_size, 1, memory, only, nullptr);
  ASSERT_EQ(s.error, nullptr);
  ASSERT_EQ(only.made.size(), 1u);
  EXPECT_EQ(std::vector<double>(s.sizes.as<double>(), s.sizes.as<double>() + n), ref.sizes);
  EXPECT_EQ(memory.live, 0);
}

TEST(BlobLabelCore, MatchesUnionFindOnRandomVolumes) {
  std::mt19937 gen(13);
  // Besides full volumes there are shapes with an extent of 1 along each axis and very thin ones,
  // where most neighbour directions leave the volume. With four densities, five codes and two
  // values of m this makes 400 cases.
  const dims_t shapes[] = {{14, 13, 12}, {23, 19},     {1, 60},  {60, 1},   {11, 12, 2},
                           {2, 13, 11},  {1, 17, 15}, {16, 1, 14}, {1, 1, 40}, {9, 10, 3}};
  for (const dims_t& dims : shapes) {
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    for (double density : {0.1, 0.3, 0.5, 0.75}) {
      const std::vector<std::uint8_t> v = random_mask(n, density, gen);
      for (int code = 1; code <= 5; ++code) {
        // 1 keeps all clusters, and 3 drops singles and pairs, which tests that the remaining
        // labels close up.
        for (std::size_t m : {1, 3}) {
          SCOPED_TRACE(testing::Message() << dims[0] << "x" << dims[1] << "x"
                                          << (dims.size() > 2 ? dims[2] : 1) << " density "
                                          << density << " code " << code << " m " << m);
          expect_matches_reference(dims, v, code, m);
        }
      }
    }
  }
}

TEST(BlobLabelCore, HandWorkedCases) {
  struct row {
    const char* name;
    dims_t dims;
    std::vector<std::uint8_t> v;
    int code;
    std::size_t m;
    std::vector<double> sizes;
  };
  // 2x2x2 volumes: voxel (0,0,0) is index 0, (1,1,1) index 7.
  const row rows[] = {
      {"corner pair, code 1", {2, 2, 2}, {1, 0, 0, 0, 0, 0, 0, 1}, 1, 1, {1, 1}},
      {"corner pair, code 2", {2, 2, 2}, {1, 0, 0, 0, 0, 0, 0, 1}, 2, 1, {1, 1}},
      {"corner pair, code 3", {2, 2, 2}, {1, 0, 0, 0, 0, 0, 0, 1}, 3, 1, {2}},
      {"edge pair, code 1", {2, 2, 2}, {1, 0, 0, 1, 0, 0, 0, 0}, 1, 1, {1, 1}},
      {"edge pair, code 2", {2, 2, 2}, {1, 0, 0, 1, 0, 0, 0, 0}, 2, 1, {2}},
      {"in-slice diagonal, code 4", {2, 2, 2}, {1, 0, 0, 1, 0, 0, 0, 0}, 4, 1, {1, 1}},
      {"in-slice diagonal, code 5", {2, 2, 2}, {1, 0, 0, 1, 0, 0, 0, 0}, 5, 1, {2}},
      {"column through slices, code 4", {2, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 4, 1,
       {1, 1, 1}},
      {"column through slices, code 1", {2, 2, 3}, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 1, 1,
       {3}},
      {"slices diagonal, code 5", {2, 2, 2}, {1, 0, 0, 0, 0, 0, 0, 1}, 5, 1, {1, 1}},
      {"m = 3 drops pairs, labels stay consecutive", {4, 3},
       {1, 1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1}, 1, 3, {4}},
      {"1xN: one direction", {1, 9}, {1, 1, 0, 1, 0, 1, 1, 1, 0}, 3, 1, {2, 1, 3}},
      {"Nx1: one direction", {9, 1}, {1, 1, 0, 1, 0, 1, 1, 1, 0}, 5, 1, {2, 1, 3}},
      {"empty volume", {2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0}, 3, 1, {}},
      {"full volume", {2, 2, 2}, {1, 1, 1, 1, 1, 1, 1, 1}, 1, 1, {8}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    owned_array volume = logical_volume(r.dims, r.v);
    counting_allocator memory;
    test_factory arrays;
    const blob_label_result res = label_blobs(volume.view, r.code, r.m, 1, memory, arrays, nullptr);
    ASSERT_EQ(res.error, nullptr);
    const double* cs = res.sizes.as<double>();
    EXPECT_EQ(std::vector<double>(cs, cs + res.clusters), r.sizes);
    // The sizes above were worked out by hand, so running the same case against the reference also
    // confirms the union-find labelling itself.
    expect_matches_reference(r.dims, r.v, r.code, r.m);
  }
}

// Under codes 1 and 4 a checkerboard has one cluster per set voxel, about
// half the voxel count: far more than a list of a quarter of it holds.
TEST(BlobLabelCore, CheckerboardKeepsEveryCluster) {
  for (int code : {1, 4}) {
    const dims_t dims{9, 8, 7};
    std::vector<std::uint8_t> v(9 * 8 * 7);
    std::size_t set = 0;
    for (std::size_t p = 0; p < v.size(); ++p) {
      const std::size_t i = p % 9, j = p / 9 % 8, k = p / 72;
      // Voxels sharing a face differ by one in i + j + k, so no two set voxels do. Diagonal
      // neighbours can both be set, which is why only codes 1 and 4 are used.
      v[p] = (i + j + k) % 2 == 0;
      set += v[p];
    }
    owned_array volume = logical_volume(dims, v);
    counting_allocator memory;
    test_factory arrays;
    const blob_label_result r = label_blobs(volume.view, code, 1, 2, memory, arrays, nullptr);
    ASSERT_EQ(r.error, nullptr);
    EXPECT_EQ(r.clusters, set);
    // 252 of the 504 voxels are set, and the bound is 507 / 4 = 126, so the cluster list has to
    // hold twice that many.
    EXPECT_GT(r.clusters, (v.size() + 3) / 4);
    const std::uint32_t* cv = r.labels.as<std::uint32_t>();
    std::uint32_t next = 0;
    for (std::size_t p = 0; p < v.size(); ++p) {
      if (v[p]) {
        // Each set voxel is its own cluster, so labels rise by one from set voxel to set voxel in
        // scan order.
        EXPECT_EQ(cv[p], ++next);
      }
    }
    expect_matches_reference(dims, v, code, 1);
  }
}

// With one output no label volume is made: one output array, and no block
// as large as a 32-bit padded volume.
TEST(BlobLabelCore, OneOutputBuildsNoLabelVolume) {
  // Passes requests on to the heap allocator and remembers the largest block in bytes. Blocks must
  // go back through the same heap member that supplied them.
  struct sizes_allocator final : work_allocator {
    heap_allocator heap;
    std::size_t largest = 0;
    void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
      largest = std::max(largest, count * size);
      return heap.allocate_zeroed(count, size);
    }
    void free(void* b) noexcept override { heap.free(b); }
  };
  std::mt19937 gen(2);
  const std::vector<std::uint8_t> v = random_mask(20 * 20 * 20, 0.3, gen);
  owned_array volume = logical_volume({20, 20, 20}, v);
  // One voxel of padding on both sides turns 20 into 22 per axis: 10648 voxels of 4 bytes, 42592
  // bytes in all.
  const std::size_t padded_labels = 22 * 22 * 22 * sizeof(std::uint32_t);
  sizes_allocator one, two;
  test_factory a1, a2;
  ASSERT_EQ(label_blobs(volume.view, 3, 1, 1, one, a1, nullptr).error, nullptr);
  ASSERT_EQ(label_blobs(volume.view, 3, 1, 2, two, a2, nullptr).error, nullptr);
  EXPECT_LT(one.largest, padded_labels);
  // The bound holds with two outputs as well, because the label volume is then an output array
  // from the factory and does not pass through the work allocator.
  EXPECT_LT(two.largest, padded_labels);
  EXPECT_EQ(a1.made.size(), 1u);
  ASSERT_EQ(a2.made.size(), 2u);
  // The label volume is created before the sizes, although it is the second output.
  EXPECT_EQ(a2.made[0]->view.cls, class_id::uint32);
}

TEST(BlobLabelCore, EveryFailureHasItsMessageAndFreesEverything) {
  std::mt19937 gen(4);
  const std::vector<std::uint8_t> v = random_mask(6 * 5 * 4, 0.4, gen);
  owned_array volume = logical_volume({6, 5, 4}, v);
  // Allocations in order: the two lists, the label slices, the cell cursors.
  const char* const with_labels[] = {msg::allocating_lists, msg::allocating_lists,
                                     msg::allocating_labels, msg::allocating_lists};
  // With one output the third allocation is a temporary copy instead of the label slices, so it
  // has its own message, and no cell cursors are needed.
  const char* const sizes_only[] = {msg::allocating_lists, msg::allocating_lists,
                                    msg::allocating_copy};
  for (int i = 0; i < 4; ++i) {
    counting_allocator memory;
    // fail_at counts from 1, and a fresh allocator per pass restarts the count, so each pass fails
    // one step later than the last.
    memory.fail_at = i + 1;
    test_factory arrays;
    recording_cells cells;
    EXPECT_STREQ(label_blobs(volume.view, 2, 1, 4, memory, arrays, &cells).error, with_labels[i])
        << "allocation " << i + 1;
    EXPECT_EQ(memory.live, 0);
  }
  for (int i = 0; i < 3; ++i) {
    counting_allocator memory;
    memory.fail_at = i + 1;
    test_factory arrays;
    EXPECT_STREQ(label_blobs(volume.view, 2, 1, 1, memory, arrays, nullptr).error, sizes_only[i]);
    EXPECT_EQ(memory.live, 0);
  }
  // Creations in order: cv (the label volume, before the scan), cs, l.
  const char* const creation_messages[] = {msg::creating_cv, msg::creating_cs, msg::creating_l};
  for (int i = 0; i < 3; ++i) {
    counting_allocator memory;
    test_factory arrays;
    // The memory allocations succeed here, so the error comes from the array factory; the work
    // blocks obtained before it must still be freed.
    arrays.fail_at = i + 1;
    recording_cells cells;
    EXPECT_STREQ(label_blobs(volume.view, 2, 1, 4, memory, arrays, &cells).error,
              creation_messages[i]);
    EXPECT_EQ(memory.live, 0);
  }
  counting_allocator memory;
  test_factory arrays;
  recording_cells cells;
  // Refuses the matrix of the first cluster, which is requested after the arrays have been made,
  // so this is the latest failure tested.
  cells.fail_item = 0;
  EXPECT_STREQ(label_blobs(volume.view, 2, 1, 4, memory, arrays, &cells).error, msg::creating_cell);
  EXPECT_EQ(memory.live, 0);
}

TEST(BlobLabelCore, ConnectivityRanges) {
  // Codes change at the halves, with the half itself going up: 1.49 is code 1 and 1.5 is code 2.
  // The rows stay between 1 and 5, the range in which k is usable.
  const struct {
    double k;
    int code;
  } rows[] = {{1, 1},   {1.49, 1}, {1.5, 2}, {2.49, 2}, {2.5, 3},
              {3.49, 3}, {3.5, 4}, {4.49, 4}, {4.5, 5}, {5, 5}};
  for (const auto& r : rows) EXPECT_EQ(blob_connectivity_code(r.k), r.code) << r.k;
}

}  // namespace
}  // namespace marlin::ext
