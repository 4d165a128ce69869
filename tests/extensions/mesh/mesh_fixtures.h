#pragma once
// Meshes made for the mesh tests: icospheres by subdivision (outward,
// counter-clockwise triangles), fans around one vertex, rotations, and
// conversions between the cores' plain cells and plain cell sources.

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "common/work_allocator.h"
#include "mesh/mesh_cells.h"

namespace marlin::test {

struct mesh {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int, 3>> triangles;  // 0-based corners

  // T x 3 column-major vertex numbers (1-based), as the functions take them.
  std::vector<double> triangle_matrix() const {
    const std::size_t t = triangles.size();
    std::vector<double> m(3 * t);
    for (std::size_t i = 0; i < t; ++i)
      for (int k = 0; k < 3; ++k) m[i + k * t] = triangles[i][k] + 1;
    return m;
  }
  // C x 3 column-major coordinates.
  std::vector<double> point_matrix() const {
    const std::size_t n = points.size();
    std::vector<double> m(3 * n);
    for (std::size_t i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) m[i + k * n] = points[i][k];
    return m;
  }
};

inline std::array<double, 3> unit(std::array<double, 3> p) {
  const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  return {p[0] / r, p[1] / r, p[2] / r};
}

// Icosphere after `level` subdivisions: 10 * 4^level + 2 vertices.
inline mesh icosphere(int level) {
  const double g = (1 + std::sqrt(5.0)) / 2;
  mesh m;
  const double base[12][3] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                              {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                              {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  for (const auto& p : base) m.points.push_back(unit({p[0], p[1], p[2]}));
  m.triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int l = 0; l < level; ++l) {
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      const auto key = std::minmax(a, b);
      auto it = middle.find(key);
      if (it != middle.end()) return it->second;
      const auto& p = m.points[a];
      const auto& q = m.points[b];
      m.points.push_back(unit({p[0] + q[0], p[1] + q[1], p[2] + q[2]}));
      const int i = static_cast<int>(m.points.size() - 1);
      middle.emplace(key, i);
      return i;
    };
    std::vector<std::array<int, 3>> finer;
    finer.reserve(4 * m.triangles.size());
    for (const auto& t : m.triangles) {
      const int ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
      finer.push_back({t[0], ab, ca});
      finer.push_back({t[1], bc, ab});
      finer.push_back({t[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    m.triangles = std::move(finer);
  }
  return m;
}

// The mesh turned about the axis (1, 2, 3) by `angle`.
inline mesh rotated(mesh m, double angle) {
  const auto k = unit({1, 2, 3});
  const double c = std::cos(angle), s = std::sin(angle);
  for (auto& p : m.points) {
    const double d = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    const std::array<double, 3> x = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2],
                                     k[0] * p[1] - k[1] * p[0]};
    for (int i = 0; i < 3; ++i) p[i] = p[i] * c + x[i] * s + k[i] * d * (1 - c);
  }
  return m;
}

// Triangles (centre, ring[i], ring[i + 1]) with 1-based vertex numbers;
// `closed` adds the one from the last ring vertex back to the first.
inline std::vector<std::array<double, 3>> fan(double centre, const std::vector<double>& ring,
                                              bool closed) {
  std::vector<std::array<double, 3>> out;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) out.push_back({centre, ring[i], ring[i + 1]});
  if (closed) out.push_back({centre, ring.back(), ring.front()});
  return out;
}

// T x 3 column-major from rows of three vertex numbers.
inline std::vector<double> column_major(const std::vector<std::array<double, 3>>& rows) {
  std::vector<double> m(3 * rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (int k = 0; k < 3; ++k) m[i + k * rows.size()] = rows[i][k];
  return m;
}

// Output arrays on the heap, owned by the test (room for 8 bytes an element).
class plain_arrays final : public ext::array_factory {
 public:
  ext::typed_array create(ext::class_id cls,
                          const std::vector<std::size_t>& dims) noexcept override {
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    store_.emplace_back(n + 1, 0.0);
    return ext::typed_array{cls, dims, store_.back().data()};
  }

 private:
  std::vector<std::vector<double>> store_;
};

// A plain cell array (as a core produced it) as a source for another core.
inline ext::plain_cell_source source_of(const ext::plain_cells::array& a) {
  ext::plain_cell_source s(a.rows, a.cols);
  for (std::size_t i = 0; i < a.items.size(); ++i)
    if (a.set[i]) s.set_row(i, a.items[i]);
  return s;
}

}  // namespace marlin::test
