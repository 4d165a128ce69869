#pragma once
// blob_label core: connected clusters of set voxels in a logical 2-D or 3-D
// volume, their sizes, and on request a label volume, a voxel list and
// per-cluster coordinate lists. No host types: the caller supplies the
// working memory and creates the outputs.

#include <cstddef>

#include "common/typed_array.h"
#include "common/work_allocator.h"

namespace marlin::ext {

namespace blob_label_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* bad_volume = "Invalid argument type or dimension.";
inline constexpr const char* allocating_lists = "Error allocating next cluster voxel list.";
inline constexpr const char* allocating_labels = "Error allocating clustered volume.";
inline constexpr const char* allocating_copy = "Error allocating temporary memory";
inline constexpr const char* creating_cs = "Error creating output argument cs.";
inline constexpr const char* creating_cv = "Error creating output argument cv.";
inline constexpr const char* creating_l = "Error creating output argument l.";
inline constexpr const char* creating_c = "Error creating output argument c.";
inline constexpr const char* creating_cell = "Error creating output cell contents in argument c.";
}  // namespace blob_label_message

// Connectivity code of an accepted value k, 1 <= k <= 5: [1, 1.5) -> 1 (6
// face neighbours), [1.5, 2.5) -> 2 (18), [2.5, 3.5) -> 3 (26), [3.5, 4.5)
// -> 4 (4 in the slice), [4.5, 5] -> 5 (8 in the slice).
int blob_connectivity_code(double k) noexcept;

// The per-cluster coordinate matrices (output c): a 1 x n holder and in it,
// for cluster j (0-based), a rows x 3 double matrix.
class cluster_cells {
 public:
  virtual ~cluster_cells() = default;
  // False when the holder cannot be created.
  virtual bool create(std::size_t clusters) noexcept = 0;
  // The column-major data of cluster j's matrix, placed in the holder; null
  // when it cannot be created.
  virtual double* create_item(std::size_t j, std::size_t rows) noexcept = 0;
};

struct blob_label_result {
  const char* error = nullptr;  // one of blob_label_message, null on success
  std::size_t clusters = 0;     // n, the kept clusters
  typed_array sizes;            // cs: 1 x n double, voxel count per label
  typed_array labels;           // cv: uint32 X x Y x Z, label per voxel (2+ outputs)
  typed_array voxels;           // l: L x 4 double, x y z label per labelled voxel (3+ outputs)
};

// [cs, cv, l, c] = blob_label(volume, k, m) on typed arrays.
//
// `volume`: logical, at least 8 elements, at most 3-D. `connectivity`: a
// code from blob_connectivity_code. Clusters of fewer than `min_size`
// voxels are dropped; the kept ones are labelled 1..n in the column-major
// order of their first voxel. `outputs` (0 to 4) says how many of cs, cv,
// l, c are wanted; below 2 no label volume is built at all. Coordinates are
// 1-based. The outputs come from `arrays` in the order cv (2+ outputs),
// cs, l, and c from `cells` (needed only for 4 outputs).
//
// Working memory, from `memory`: the union-find lists (one entry per set
// voxel at most, so every cluster fits) and the labels of two padded slices
// ("Error allocating clustered volume." when cv is wanted, "Error
// allocating temporary memory" otherwise). The label volume is cv itself.
blob_label_result label_blobs(const typed_array& volume, int connectivity, std::size_t min_size,
                              int outputs, work_allocator& memory, array_factory& arrays,
                              cluster_cells* cells);

}  // namespace marlin::ext
