// blob_label: a two-pass labelling. The first pass gives every set voxel a
// provisional label, joining the labels of the neighbours scanned before it
// in a union-find forest whose roots are the smallest labels, so a
// cluster's root is the label of its first voxel in column-major order.
// The second pass numbers the kept roots in that order. This gives the same
// clusters, sizes and labels as growing each cluster from its first voxel,
// with sequential memory access instead of random, and two padded slices of
// labels instead of a padded volume: the zero border still spares every
// bounds test.

#include "volume/blob_label.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "volume/volume_grid.h"

namespace marlin::ext {

namespace msg = blob_label_message;
using volume_grid::direction;
using volume_grid::padded_grid;

int blob_connectivity_code(double k) noexcept {
  if (k < 1.5) return 1;
  if (k < 2.5) return 2;
  if (k < 3.5) return 3;
  if (k < 4.5) return 4;
  return 5;
}

namespace {

using label_t = std::uint32_t;

// The neighbours of a voxel that the scan reaches before it, as shifts
// within its padded slice and a flag for those in the previous slice, in
// the order they are looked at. Once a set neighbour has been joined, the
// neighbours adjacent to it need no look: both were scanned before the
// voxel, so the later of the two has joined them already. cover[k] holds
// the neighbours that neighbour k makes needless (itself included).
struct backward_neighbours {
  int n = 0;
  int left = -1;  // the voxel to the left, when it is a neighbour
  std::ptrdiff_t shift[13] = {};
  bool previous[13] = {};
  unsigned cover[13] = {};
  unsigned all = 0;

  bool independent() const noexcept {
    for (int k = 0; k < n; ++k)
      if (cover[k] != 1u << k) return false;
    return true;
  }
};

bool same(direction a, direction b) noexcept {
  return a.dx == b.dx && a.dy == b.dy && a.dz == b.dz;
}

// Whether voxels at relative positions a and b are neighbours.
bool adjacent(direction a, direction b, const direction* used, std::size_t n) noexcept {
  const direction e{a.dx - b.dx, a.dy - b.dy, a.dz - b.dz};
  for (std::size_t i = 0; i < n; ++i) {
    const direction d = used[i], m{-d.dx, -d.dy, -d.dz};
    if (same(e, d) || same(e, m)) return true;
  }
  return false;
}

// Those covering the most neighbours come first: under 26 neighbours the
// voxel behind covers them all.
backward_neighbours backward_set(const padded_grid& g, const direction* used,
                                 std::size_t n) noexcept {
  direction e[13];
  int cover_size[13] = {};
  for (std::size_t i = 0; i < n; ++i) {
    e[i] = used[i];
    if (volume_grid::linear_offset(g, e[i]) > 0) e[i] = {-e[i].dx, -e[i].dy, -e[i].dz};
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) cover_size[i] += i == j || adjacent(e[i], e[j], used, n);
  int order[13];
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order, order + n, [&](int a, int b) { return cover_size[a] > cover_size[b]; });
  backward_neighbours b;
  b.n = static_cast<int>(n);
  for (int k = 0; k < b.n; ++k) {
    const direction d = e[order[k]];
    b.shift[k] = d.dx + d.dy * static_cast<std::ptrdiff_t>(g.px);
    b.previous[k] = d.dz < 0;
    if (same(d, {-1, 0, 0})) b.left = k;
    b.all |= 1u << k;
    for (int m = 0; m < b.n; ++m)
      if (m == k || adjacent(d, e[order[m]], used, n)) b.cover[k] |= 1u << m;
  }
  return b;
}

// Union-find over provisional labels; parent[l] <= l throughout.
struct label_forest {
  label_t* parent;
  label_t* count;  // voxels per provisional label, then per root
  label_t next = 0;

  label_t root(label_t a) noexcept {
    while (parent[a] != a) {
      parent[a] = parent[parent[a]];
      a = parent[a];
    }
    return a;
  }
  label_t join(label_t a, label_t b) noexcept {
    a = root(a);
    b = root(b);
    if (a < b) {
      parent[b] = a;
      return a;
    }
    parent[a] = b;
    return b;
  }
  label_t fresh() noexcept {
    ++next;
    parent[next] = next;
    return next;
  }
};

// Joins label q into the running label l (0: none yet). Only a join
// branches: an unset neighbour or a first label is taken without a jump,
// so the scan does not pay for the randomness of the volume.
inline label_t take(label_forest& f, label_t l, label_t q) noexcept {
  const bool joins = (q != 0) & (l != 0) & (q != l);
  l = l == 0 ? q : l;
  if (__builtin_expect(joins, 0)) l = f.join(l, q);
  return l;
}

// Bit t of the result is set when p[t] is, for t < n <= 64.
inline std::uint64_t set_mask(const std::uint8_t* p, std::size_t n) noexcept {
  std::uint64_t bits = 0;
  std::size_t t = 0;
  for (; t + 8 <= n; t += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + t, sizeof w);
    // Each byte to 0x80 when non-zero, then the eight top bits gathered.
    w = ((w & 0x7f7f7f7f7f7f7f7fULL) + 0x7f7f7f7f7f7f7f7fULL) | w;
    w &= 0x8080808080808080ULL;
    bits |= ((w >> 7) * 0x0102040810204080ULL >> 56) << t;
  }
  for (; t < n; ++t) bits |= static_cast<std::uint64_t>(p[t] != 0) << t;
  return bits;
}

// First pass over slice k: the volume's rows are read where they are;
// labels go into the padded slice `cur`, next to the previous one in
// `prev`, and, when `cv` is given, each row's labels into cv as well. A row
// is cleared first and then only its set voxels are visited, found 64 at a
// time from a bit mask, so that the scan does not branch on every voxel of
// a random volume. `Independent`: no neighbour makes another needless.
template <bool Independent>
void label_slice(const std::uint8_t* volume, std::size_t k, label_t* cur, const label_t* prev,
                 const padded_grid& g, const backward_neighbours& b, label_forest& f,
                 label_t* cv) noexcept {
  std::ptrdiff_t shift[13];
  for (int n = 0; n < b.n; ++n) shift[n] = b.shift[n] + (b.previous[n] ? prev - cur : 0);
  const unsigned skip_left = b.left >= 0 ? b.cover[b.left] : 0;
  const unsigned not_left = b.left >= 0 ? ~(1u << b.left) : ~0u;
  // With the voxel to the left a neighbour, x > 1 and the row has a zero
  // border on its left.
  const std::ptrdiff_t left_at = b.left >= 0 ? -1 : 0;
  const label_t left_used = b.left >= 0 ? ~label_t{0} : 0;
  for (std::size_t j = 0; j < g.y; ++j) {
    const std::size_t start = g.ox + g.px * (j + g.oy);
    const std::uint8_t* row = volume + g.x * (j + g.y * k);
    label_t* lab = cur + start;
    std::memset(lab, 0, g.x * sizeof(label_t));
    for (std::size_t i0 = 0; i0 < g.x; i0 += 64) {
      std::uint64_t bits = set_mask(row + i0, std::min<std::size_t>(64, g.x - i0));
      while (bits != 0) {
        const std::ptrdiff_t i = static_cast<std::ptrdiff_t>(i0) + __builtin_ctzll(bits);
        bits &= bits - 1;
        const label_t left = lab[i + left_at] & left_used;
        label_t l = left;
        if constexpr (Independent) {
          // Nothing to skip: every neighbour is looked at, without a branch
          // on what the previous one held.
          for (int n = 0; n < b.n; ++n) l = take(f, l, lab[i + shift[n]]);
        } else {
          unsigned todo = b.all & (left != 0 ? ~skip_left : not_left);
          while (todo != 0) {
            const int n = __builtin_ctz(todo);
            const label_t q = lab[i + shift[n]];
            todo &= q != 0 ? ~b.cover[n] : ~(1u << n);
            l = take(f, l, q);
          }
        }
        if (l == 0) l = f.fresh();
        lab[i] = l;
        ++f.count[l];
      }
    }
    if (cv != nullptr) std::memcpy(cv + g.x * (j + g.y * k), lab, g.x * sizeof(label_t));
  }
}

// Sums counts into the roots, then numbers the roots of kept clusters in
// label order: afterwards parent[l] is the final label of provisional l
// (0 when dropped) and count[1..n] the kept sizes. Returns n.
std::size_t number_clusters(label_forest& f, std::size_t min_size, std::size_t& labelled) noexcept {
  label_t* parent = f.parent;
  label_t* count = f.count;
  for (label_t l = 1; l <= f.next; ++l) {
    const label_t p = parent[l];
    if (p != l) {
      const label_t r = parent[p];  // p < l is already flat
      parent[l] = r;
      count[r] += count[l];
    }
  }
  label_t n = 0;
  labelled = 0;
  for (label_t l = 1; l <= f.next; ++l) {
    if (parent[l] != l) {
      parent[l] = parent[parent[l]];  // the root's final label
    } else if (count[l] >= min_size) {
      ++n;
      count[n] = count[l];
      labelled += count[l];
      parent[l] = n;
    } else {
      parent[l] = 0;
    }
  }
  parent[0] = 0;
  return n;
}

bool usable(const typed_array& a) noexcept {
  return a.cls != class_id::unknown && (a.data != nullptr || a.numel() == 0);
}

struct cell_cursor {
  double* data;
  std::size_t rows;
  std::size_t next;
};

// Second pass, in place: cv from provisional to final labels, and the rows
// of l and c in the same column-major scan.
void write_labels(const label_t* final_label, const padded_grid& g, label_t* cv, double* l,
                  std::size_t l_rows, cell_cursor* cells) noexcept {
  const std::size_t n = g.voxels();
  if (l == nullptr && cells == nullptr) {
    for (std::size_t p = 0; p < n; ++p) cv[p] = final_label[cv[p]];
    return;
  }
  std::size_t r = 0, p = 0;
  for (std::size_t k = 0; k < g.z; ++k) {
    for (std::size_t j = 0; j < g.y; ++j) {
      for (std::size_t i = 0; i < g.x; ++i, ++p) {
        const label_t f = final_label[cv[p]];
        cv[p] = f;
        if (f == 0) continue;
        const double x = static_cast<double>(i + 1), y = static_cast<double>(j + 1),
                     z = static_cast<double>(k + 1);
        if (l != nullptr) {
          l[r] = x;
          l[l_rows + r] = y;
          l[2 * l_rows + r] = z;
          l[3 * l_rows + r] = static_cast<double>(f);
          ++r;
        }
        if (cells != nullptr) {
          cell_cursor& c = cells[f - 1];
          c.data[c.next] = x;
          c.data[c.rows + c.next] = y;
          c.data[2 * c.rows + c.next] = z;
          ++c.next;
        }
      }
    }
  }
}

// Set voxels of a byte volume.
std::size_t count_set(const std::uint8_t* v, std::size_t n) noexcept {
  std::size_t set = 0, i = 0;
  for (; i + 64 <= n; i += 64) set += static_cast<std::size_t>(__builtin_popcountll(set_mask(v + i, 64)));
  return set + static_cast<std::size_t>(__builtin_popcountll(set_mask(v + i, n - i)));
}

// Working lists that outlive the first pass.
struct lists {
  std::optional<work_buffer<label_t>> parent, count;
  std::size_t clusters = 0, labelled = 0;
};

// First pass and numbering. The labels of two padded slices are kept, used
// in turn; with `cv` every voxel's provisional label also goes there.
const char* first_pass(const typed_array& volume, const padded_grid& g, int code,
                       std::size_t min_size, label_t* cv, work_allocator& memory, lists& out) {
  direction used[volume_grid::max_directions];
  static constexpr int entries[6] = {0, 3, 9, 13, 2, 2};
  const std::size_t n = volume_grid::used_directions(g, entries[code], code == 5, used);
  const backward_neighbours b = backward_set(g, used, n);
  const std::size_t s = g.slice();
  const auto* v = volume.as<const std::uint8_t>();

  // At most one provisional label per set voxel, and label 0 for none.
  const std::size_t set = count_set(v, g.voxels());
  out.parent.emplace(memory, set + 1);
  out.count.emplace(memory, set + 1);
  if (!*out.parent || !*out.count) return msg::allocating_lists;
  work_buffer<label_t> slices(memory, 2 * s);
  if (!slices) return cv != nullptr ? msg::allocating_labels : msg::allocating_copy;

  label_forest f{out.parent->get(), out.count->get()};
  for (std::size_t k = 0; k < g.z; ++k) {
    label_t* cur = slices.get() + (k % 2) * s;
    const label_t* prev = slices.get() + ((k + 1) % 2) * s;
    if (b.independent())
      label_slice<true>(v, k, cur, prev, g, b, f, cv);
    else
      label_slice<false>(v, k, cur, prev, g, b, f, cv);
  }
  out.clusters = number_clusters(f, min_size, out.labelled);
  return nullptr;
}

const char* create(array_factory& arrays, class_id cls, std::vector<std::size_t> dims,
                   const char* message, typed_array& out) {
  out = arrays.create(cls, dims);
  return usable(out) ? nullptr : message;
}

// cs, l and c with its matrices; `cursors` gets one entry per cluster when
// c is wanted.
const char* create_outputs(const lists& w, int outputs, array_factory& arrays, cluster_cells* cells,
                           std::optional<work_buffer<cell_cursor>>& cursors,
                           blob_label_result& res) {
  const std::size_t n = w.clusters;
  if (const char* e = create(arrays, class_id::float64, {1, n}, msg::creating_cs, res.sizes))
    return e;
  double* cs = res.sizes.as<double>();
  for (std::size_t j = 0; j < n; ++j) cs[j] = (*w.count)[j + 1];
  if (outputs < 3) return nullptr;
  if (const char* e =
          create(arrays, class_id::float64, {w.labelled, 4}, msg::creating_l, res.voxels))
    return e;
  if (outputs < 4) return nullptr;
  if (!cursors || !*cursors) return msg::allocating_lists;
  if (!cells->create(n)) return msg::creating_c;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t rows = (*w.count)[j + 1];
    double* data = cells->create_item(j, rows);
    if (data == nullptr) return msg::creating_cell;
    (*cursors)[j] = {data, rows, 0};
  }
  return nullptr;
}

}  // namespace

blob_label_result label_blobs(const typed_array& volume, int code, std::size_t min_size,
                              int outputs, work_allocator& memory, array_factory& arrays,
                              cluster_cells* cells) {
  blob_label_result res;
  padded_grid g;
  if (volume.cls != class_id::logical || volume.ndims() > 3 || volume.data == nullptr ||
      volume.numel() < 8 || code < 1 || code > 5) {
    res.error = msg::bad_volume;
    return res;
  }
  if (!volume_grid::make_padded_grid(volume.extent(0), volume.extent(1), volume.extent(2), g)) {
    res.error = msg::allocating_lists;  // beyond 32-bit voxel indices
    return res;
  }
  if (min_size < 1) min_size = 1;
  if (outputs == 4 && cells == nullptr) outputs = 3;

  // The label volume is the output itself: provisional labels are written
  // into it during the scan and turned into final ones afterwards.
  if (outputs >= 2 &&
      (res.error = create(arrays, class_id::uint32, {g.x, g.y, g.z}, msg::creating_cv, res.labels)))
    return res;
  lists w;
  if ((res.error = first_pass(volume, g, code, min_size,
                              outputs >= 2 ? res.labels.as<label_t>() : nullptr, memory, w)))
    return res;
  res.clusters = w.clusters;
  // Cursors only when c is wanted: a block nobody uses could only fail.
  std::optional<work_buffer<cell_cursor>> cursors;
  if (outputs == 4) cursors.emplace(memory, w.clusters);
  if ((res.error = create_outputs(w, outputs, arrays, cells, cursors, res))) return res;
  if (outputs >= 2) {
    write_labels(w.parent->get(), g, res.labels.as<label_t>(),
                 outputs >= 3 ? res.voxels.as<double>() : nullptr, w.labelled,
                 outputs == 4 ? cursors->get() : nullptr);
  }
  return res;
}

}  // namespace marlin::ext
