#include "mesh/vertex_locate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace marlin::ext {
namespace {

namespace msg = vertex_locate_message;

constexpr double pi = 3.14159265358979323846;
constexpr std::size_t reference_stride = most_triangle_references + 1;

// Columns of a C x 3 coordinate matrix.
struct points {
  const double* x;
  const double* y;
  const double* z;
  std::size_t count;
};

points columns_of(const typed_array& a) {
  const std::size_t n = a.extent(0);
  const double* p = a.as<double>();
  return {p, p + n, p + 2 * n, n};
}

// Grid cell of a direction; false when it has no length or is not finite.
bool cell_of(double x, double y, double z, int n, int& row, int& column) {
  const double r = std::sqrt(x * x + y * y + z * z);
  if (!(r > 0) || !std::isfinite(r)) return false;
  const double half = n / 2.0;
  const double fr = (z / r + 1) * half;
  const double fc = (std::atan2(y, x) / pi + 1) * half;
  if (!std::isfinite(fr) || !std::isfinite(fc)) return false;
  row = std::clamp(static_cast<int>(fr), 0, n - 1);
  column = std::clamp(static_cast<int>(fc), 0, n - 1);
  return true;
}

// Checks every reference list and copies it: n, then the entries minus 1.
const char* copy_references(const cell_source& references, std::uint32_t* table) {
  for (std::size_t i = 0; i < references.numel(); ++i) {
    const cell_element e = references.element(i);
    if (!e.set || e.cls != class_id::float64 || e.ndims != 2) return msg::bad_reference_list;
    if (e.rows != 1 || e.cols < 3 || e.cols > most_triangle_references || e.data == nullptr)
      return msg::bad_reference_entry;
    std::uint32_t* out = table + i * reference_stride;
    out[0] = static_cast<std::uint32_t>(e.cols);
    const double* p = static_cast<const double*>(e.data);
    for (std::size_t k = 0; k < e.cols; ++k) {
      // Unused by the search; whatever does not fit a word is kept as -1.
      const double v = p[k] - 1;
      out[k + 1] = v >= 0 && v < 4294967296.0 ? static_cast<std::uint32_t>(v) : 0xFFFFFFFFu;
    }
  }
  return nullptr;
}

// The triangles as three 0-based index columns.
const char* copy_corners(const typed_array& triangles, std::size_t vertices, std::uint32_t* index) {
  const std::size_t n = 3 * triangles.extent(0);
  const double* p = triangles.as<double>();
  const double top = static_cast<double>(vertices);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(p[i] >= 1 && p[i] <= top && p[i] == std::floor(p[i]))) return msg::bad_triangle_entry;
    index[i] = static_cast<std::uint32_t>(p[i]) - 1;
  }
  return nullptr;
}

// Source triangles by grid cell: triangles of cell c are order[start[c]] up
// to but excluding order[start[c + 1]].
struct grid {
  int n = 0;
  const std::uint32_t* order = nullptr;
  const std::uint32_t* start = nullptr;
};

// Cell of each triangle from the sum of its corner vectors; a triangle whose
// sum has no direction goes to cell 0.
void bin_triangles(const points& s, const std::uint32_t* index, std::size_t t_count, int n,
                   std::int32_t* quads) {
  for (std::size_t t = 0; t < t_count; ++t) {
    const std::uint32_t a = index[t], b = index[t + t_count], c = index[t + 2 * t_count];
    int row = 0, column = 0;
    if (!cell_of(s.x[a] + s.x[b] + s.x[c], s.y[a] + s.y[b] + s.y[c], s.z[a] + s.z[b] + s.z[c], n,
                 row, column))
      row = column = 0;
    quads[t] = n * row + column;
  }
}

// The sort kept its contract: every position names a triangle whose quad is
// the value beside it, and the values ascend.
bool sorted_well(const quad_sort_result& r, const std::int32_t* quads, std::size_t t_count) {
  if (r.values.cls != class_id::int32 || r.positions.cls != class_id::float64 ||
      r.values.numel() != t_count || r.positions.numel() != t_count || r.values.data == nullptr ||
      r.positions.data == nullptr)
    return false;
  const std::int32_t* value = r.values.as<std::int32_t>();
  const double* position = r.positions.as<double>();
  for (std::size_t k = 0; k < t_count; ++k) {
    const double p = position[k];
    if (!(p >= 1 && p <= static_cast<double>(t_count) && p == std::floor(p))) return false;
    if (quads[static_cast<std::size_t>(p) - 1] != value[k]) return false;
    if (k > 0 && value[k] < value[k - 1]) return false;
  }
  return true;
}

// Order and start table from a checked sort. Every start entry is filled, so
// the ranges of the last used cell and of those after it stay right.
void fill_grid(const quad_sort_result& r, std::size_t t_count, int n, std::uint32_t* order,
               std::uint32_t* start) {
  const std::int32_t* value = r.values.as<std::int32_t>();
  const double* position = r.positions.as<double>();
  const auto cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  std::size_t k = 0;
  for (std::size_t c = 0; c <= cells; ++c) {
    while (k < t_count && static_cast<std::size_t>(value[k]) < c) ++k;
    start[c] = static_cast<std::uint32_t>(k);
  }
  for (std::size_t i = 0; i < t_count; ++i) order[i] = static_cast<std::uint32_t>(position[i]) - 1;
}

// Thresholds of one search pass.
struct pass_rules {
  double best_sum;
  double slack;      // least u and v accepted
  double stop_sum;   // a best below this ends the pass...
  bool stop_inside;  // ...when it also has u >= 0 and v >= 0 (first pass)
};
constexpr pass_rules first_pass{1.05, -0.002, 0.999, true};
constexpr pass_rules second_pass{3.0, -0.001, 0.99, false};

// A target and one source triangle: the distance from its first corner and
// the least-squares (u, v) of d = p - s0 by the edges e1 = s1 - s0 and
// e2 = s2 - s0, and s = |u| + |v|.
struct triangle_fit {
  double dist, u, v, s;
};

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

// Source triangles as seen by one target.
class target_view {
 public:
  target_view(const points& source, const std::uint32_t* index, std::size_t t_count, double px,
              double py, double pz)
      : s_(source), index_(index), t_count_(t_count), p_{px, py, pz} {}

  // The first corner's distance alone, which decides whether to fit at all.
  double distance(std::uint32_t t) const {
    double c[3];
    corner(t, 0, c);
    const double d[3] = {p_[0] - c[0], p_[1] - c[1], p_[2] - c[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }

  triangle_fit fit(std::uint32_t t, double dist) const {
    double s0[3], s1[3], s2[3];
    corner(t, 0, s0);
    corner(t, 1, s1);
    corner(t, 2, s2);
    const double d[3] = {p_[0] - s0[0], p_[1] - s0[1], p_[2] - s0[2]};
    const double e1[3] = {s1[0] - s0[0], s1[1] - s0[1], s1[2] - s0[2]};
    const double e2[3] = {s2[0] - s0[0], s2[1] - s0[1], s2[2] - s0[2]};
    const double a = dot(e1, e1), b = dot(e1, e2), c = dot(e2, e2);
    const double q = 1 / (a * c - b * b);
    const double e1d = dot(e1, d), e2d = dot(e2, d);
    const double u = q * (c * e1d - b * e2d);
    const double v = q * (a * e2d - b * e1d);
    return {dist, u, v, std::fabs(u) + std::fabs(v)};
  }

  // Whether the ray from the origin through the target crosses the
  // triangle: its barycentric weights along that ray, p.(sj x sk) / p.n
  // with n = e1 x e2 (the sum of the three products), are none below
  // -holding_slack, and the plane lies ahead of the target, not behind.
  bool holds(std::uint32_t t) const {
    double c[3][3];
    for (int k = 0; k < 3; ++k) corner(t, k, c[k]);
    double w[3], n[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      double x[3];
      cross(c[(k + 1) % 3], c[(k + 2) % 3], x);
      w[k] = dot(p_, x);
      for (int j = 0; j < 3; ++j) n[j] += x[j];
    }
    const double pn = dot(p_, n);
    if (!(pn != 0) || !(dot(c[0], n) * pn > 0)) return false;
    for (double wk : w)
      if (!(wk / pn >= -holding_slack)) return false;
    return true;
  }

 private:
  // A target on an edge is held by both triangles that share it.
  static constexpr double holding_slack = 1e-12;

  void corner(std::uint32_t t, int k, double* out) const {
    const std::uint32_t i = index_[t + k * t_count_];
    out[0] = s_.x[i];
    out[1] = s_.y[i];
    out[2] = s_.z[i];
  }

  points s_;
  const std::uint32_t* index_;
  std::size_t t_count_;
  double p_[3];
};

struct match {
  long triangle = -1;
  double u = 0, v = 0;
};

// One search pass: the best triangle by the pass's rules.
class candidate_search {
 public:
  candidate_search(const target_view& view, const pass_rules& rules)
      : view_(view), rules_(rules), best_sum_(rules.best_sum) {}

  // Tests triangle t; true when the pass is over.
  bool test(std::uint32_t t) {
    const double dist = view_.distance(t);
    if (!(dist <= 3 * best_dist_)) return false;
    const triangle_fit f = view_.fit(t, dist);
    if (!(f.u >= rules_.slack && f.v >= rules_.slack && f.s < best_sum_ &&
          f.dist < 12 * best_dist_))
      return false;
    best_ = {static_cast<long>(t), f.u, f.v};
    best_dist_ = f.dist;
    best_sum_ = f.s;
    return f.s < rules_.stop_sum && (!rules_.stop_inside || (f.u >= 0 && f.v >= 0));
  }
  const match& best() const { return best_; }

 private:
  const target_view& view_;
  pass_rules rules_;
  double best_dist_ = 2.0;
  double best_sum_;
  match best_;
};

// Among the triangles a visit reaches that hold the target, the one with
// the smallest s (the first of equals); none when no triangle holds it.
class holding_search {
 public:
  explicit holding_search(const target_view& view) : view_(view) {}
  bool test(std::uint32_t t) {
    if (!view_.holds(t)) return false;
    const triangle_fit f = view_.fit(t, 0);
    if (best_.triangle < 0 || f.s < best_sum_) {
      best_ = {static_cast<long>(t), f.u, f.v};
      best_sum_ = f.s;
    }
    return false;
  }
  const match& best() const { return best_; }

 private:
  const target_view& view_;
  double best_sum_ = 0;
  match best_;
};

struct window {
  int rows, columns;
};

// Windows of the two passes by the target's band and polar measure.
window pass_window(int pass, int row, int n, double m) {
  if (row == 0 || row == n - 1) return pass == 1 ? window{1, n / 2} : window{3, n / 2};
  if (m <= 0.3) return pass == 1 ? window{1, 2} : window{4, 6};
  if (m <= 1.2) return pass == 1 ? window{1, 1} : window{5, 5};
  return pass == 1 ? window{2, 1} : window{6, 4};
}

// Calls search.test for the triangles of a window, cells row by row and
// columns ascending (wrapped), each cell's triangles in sorted order, until
// it returns true. Without a grid, every triangle in order.
template <class Search>
void visit(const grid& g, std::size_t t_count, int row, int column, const window& w,
           Search& search) {
  if (g.n == 0) {
    for (std::size_t t = 0; t < t_count; ++t)
      if (search.test(static_cast<std::uint32_t>(t))) return;
    return;
  }
  const int n = g.n;
  for (int r = std::max(0, row - w.rows); r <= std::min(n - 1, row + w.rows); ++r)
    for (int j = column - w.columns; j <= column + w.columns; ++j) {
      const int c = ((j % n) + n) % n;
      const std::size_t cell = static_cast<std::size_t>(n) * r + c;
      for (std::uint32_t k = g.start[cell]; k < g.start[cell + 1]; ++k)
        if (search.test(g.order[k])) return;
    }
}

// The passes for one target. Near an edge the least-squares fit of a target
// off the triangles' planes can rank the neighbour triangle first, which
// does not contain the target; a best that the target's direction does not
// pass through gives way to one of the same window that it does.
match locate_one(const points& s, const std::uint32_t* index, std::size_t t_count, const grid& g,
                 double px, double py, double pz) {
  const double r = std::sqrt(px * px + py * py + pz * pz);
  if (!(r > 0) || !std::isfinite(r)) return {};
  int row = 0, column = 0;
  if (g.n > 0 && !cell_of(px, py, pz, g.n, row, column)) return {};
  const double theta = std::acos(pz / r);
  // Zero or negative on the lower hemisphere, as the windows expect.
  const double m = theta < pi / 2 ? theta : pi / 2 - theta;
  const target_view view(s, index, t_count, px, py, pz);
  for (int pass = 1; pass <= 2; ++pass) {
    const window w = g.n > 0 ? pass_window(pass, row, g.n, m) : window{0, 0};
    candidate_search search(view, pass == 1 ? first_pass : second_pass);
    visit(g, t_count, row, column, w, search);
    if (search.best().triangle < 0) continue;
    if (view.holds(static_cast<std::uint32_t>(search.best().triangle))) return search.best();
    holding_search holding(view);
    visit(g, t_count, row, column, w, holding);
    return holding.best().triangle >= 0 ? holding.best() : search.best();
  }
  return {};
}

using buffer = std::optional<work_buffer<std::uint32_t>>;

// Creates the quad list, sorts it, and builds the grid into order/start.
std::string build_grid(const points& s, const std::uint32_t* index, std::size_t t_count, int n,
                       quad_sorter& sorter, work_allocator& memory, array_factory& arrays,
                       buffer& order, buffer& start) {
  const typed_array quads = arrays.create(class_id::int32, {t_count, 1});
  if (quads.cls == class_id::unknown) return msg::quad_list;
  if (quads.data == nullptr) return msg::quad_data;
  bin_triangles(s, index, t_count, n, quads.as<std::int32_t>());
  const quad_sort_result sorted = sorter.sort(quads);
  struct releaser {
    quad_sorter& s;
    ~releaser() { s.release(); }
  } release_sorted{sorter};
  if (!sorted_well(sorted, quads.as<std::int32_t>(), t_count)) return msg::bad_sort;
  order.emplace(memory, t_count);
  if (!*order) return msg::sorted_order;
  const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  start.emplace(memory, cells + 1);
  if (!*start) return msg::start_table;
  fill_grid(sorted, t_count, n, order->get(), start->get());
  return "";
}

// Grid size: an even number, 0 below 8 source vertices.
int grid_size(std::size_t vertices) {
  return 2 * static_cast<int>(std::floor(std::sqrt(static_cast<double>(vertices) / 2) / 2));
}

void locate_all(const typed_array& target, const points& s, const std::uint32_t* index,
                std::size_t t_count, const grid& g, const vertex_locate_result& out,
                const warning_sink& warn) {
  const points p = columns_of(target);
  double* t = out.triangle.as<double>();
  double* uv = out.uv.as<double>();
  for (std::size_t i = 0; i < p.count; ++i) {
    const match m = locate_one(s, index, t_count, g, p.x[i], p.y[i], p.z[i]);
    if (m.triangle < 0) warn(format_message(msg::no_match, i + 1));
    t[i] = static_cast<double>(m.triangle + 1);
    uv[i] = m.u;
    uv[p.count + i] = m.v;
  }
}

}  // namespace

vertex_locate_result locate_vertices(const typed_array& target, const typed_array& source,
                                     const typed_array& triangles, const cell_source& references,
                                     quad_sorter& sorter, work_allocator& memory,
                                     array_factory& arrays, const warning_sink& warn) {
  vertex_locate_result result;
  const std::size_t P = target.extent(0), C = source.extent(0), T = triangles.extent(0);
  work_buffer<std::uint32_t> index(memory, 3 * T);
  if (!index) {
    result.error = msg::index_columns;
    return result;
  }
  work_buffer<std::uint32_t> table(memory, reference_stride * C);
  if (!table) {
    result.error = msg::reference_table;
    return result;
  }
  result.triangle = arrays.create(class_id::float64, {P, 1});
  result.uv = arrays.create(class_id::float64, {P, 2});
  if (result.triangle.cls == class_id::unknown || result.uv.cls == class_id::unknown ||
      (P > 0 && (result.triangle.data == nullptr || result.uv.data == nullptr))) {
    result.error = msg::output;
    return result;
  }
  const char* error =
      references.numel() == C ? copy_references(references, table.get()) : msg::bad_reference_list;
  if (error == nullptr) error = copy_corners(triangles, C, index.get());
  if (error != nullptr) {
    result.error = error;
    return result;
  }

  const points s = columns_of(source);
  grid g;
  g.n = grid_size(C);
  buffer order, start;
  if (g.n > 0 && T > 0) {
    result.error = build_grid(s, index.get(), T, g.n, sorter, memory, arrays, order, start);
    if (!result.error.empty()) return result;
    g.order = order->get();
    g.start = start->get();
  } else {
    g.n = 0;  // no grid: every target tests all triangles
  }
  locate_all(target, s, index.get(), T, g, result, warn);
  return result;
}

}  // namespace marlin::ext
