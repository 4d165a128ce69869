// locate_vertices without a host: every vertex and triangle centroid of one
// icosphere located on another, rotated, checked against a search of all
// triangles; the search's corner and edge cases; meshes without a grid; the
// sort's contract; reference lists and triangle entries.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "extensions/mesh/mesh_fixtures.h"
#include "mesh/vertex_locate.h"

namespace {

using marlin::ext::class_id;
using marlin::ext::heap_allocator;
using marlin::ext::plain_cell_source;
using marlin::ext::typed_array;
using marlin::test::mesh;
using marlin::test::plain_arrays;
using vec = std::array<double, 3>;

// Ascending and stable, as the host's "sort" is.
class plain_sorter final : public marlin::ext::quad_sorter {
 public:
  // Returns the values in rising order and, as doubles, the 1-based places they came from: {7, 2,
  // 7} gives values {2, 7, 7} and positions {2, 1, 3}. Both results point into this object's
  // vectors, so they hold until the next sort and the sorter must outlive their use.
  marlin::ext::quad_sort_result sort(const typed_array& quads) override {
    ++calls;
    const std::size_t n = quads.numel();
    const std::int32_t* q = quads.as<std::int32_t>();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return q[a] < q[b]; });
    values.resize(n);
    positions.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      values[k] = q[order[k]];
      positions[k] = static_cast<double>(order[k] + 1);
    }
    // Runs on the finished result, so a test can break exactly one property of a correct sort.
    if (tamper) tamper(values, positions);
    return {typed_array{class_id::int32, {n, 1}, values.data()},
            typed_array{class_id::float64, {n, 1}, positions.data()}};
  }
  // Frees nothing; the count lets a test check that each sort result was given back.
  void release() noexcept override { ++releases; }

  std::vector<std::int32_t> values;
  std::vector<double> positions;
  std::function<void(std::vector<std::int32_t>&, std::vector<double>&)> tamper;
  int calls = 0, releases = 0;
};

// Reference lists that pass their checks: (1, 2, 3) for every vertex.
plain_cell_source references(std::size_t n) {
  plain_cell_source r(n, 1);
  for (std::size_t i = 0; i < n; ++i) r.set_row(i, {1, 2, 3});
  return r;
}

// One entry for each target: t is a 1-based triangle number, or 0 when none was found, and then u
// and v are 0 too. After an error the three vectors stay empty.
struct located {
  std::string error;
  std::vector<double> t, u, v;
  std::vector<std::string> warnings;
};

// Triangles are passed on as given, so a test can hand over entries that no mesh could hold. The
// sorter belongs to the caller, who can read its counters afterwards.
located locate(const std::vector<vec>& targets, const std::vector<vec>& source,
               const std::vector<std::array<double, 3>>& tri, const marlin::ext::cell_source& refs,
               plain_sorter& sorter) {
  mesh target_mesh, source_mesh;
  target_mesh.points = targets;
  source_mesh.points = source;
  // Column-major copies that stay in scope through the call, because the typed arrays below just
  // point at them.
  std::vector<double> p = target_mesh.point_matrix(), s = source_mesh.point_matrix();
  std::vector<double> t = marlin::test::column_major(tri);
  heap_allocator memory;
  plain_arrays arrays;
  located out;
  const auto r = marlin::ext::locate_vertices(
      typed_array{class_id::float64, {targets.size(), 3}, p.data()},
      typed_array{class_id::float64, {source.size(), 3}, s.data()},
      typed_array{class_id::float64, {tri.size(), 3}, t.data()}, refs, sorter, memory, arrays,
      [&](const std::string& w) { out.warnings.push_back(w); });
  out.error = r.error;
  if (!r.error.empty()) return out;
  const std::size_t n = targets.size();
  out.t.assign(r.triangle.as<double>(), r.triangle.as<double>() + n);
  // uv is an n x 2 matrix stored by columns: n values of u, then n of v. They are copied out here
  // before the arrays object goes.
  out.u.assign(r.uv.as<double>(), r.uv.as<double>() + n);
  out.v.assign(r.uv.as<double>() + n, r.uv.as<double>() + 2 * n);
  return out;
}

// For valid meshes: turns 0-based corners into 1-based rows, adds reference lists that pass, and
// uses a sorter of its own.
located locate(const std::vector<vec>& targets, const mesh& source) {
  std::vector<std::array<double, 3>> tri;
  for (const auto& t : source.triangles) tri.push_back({t[0] + 1.0, t[1] + 1.0, t[2] + 1.0});
  plain_sorter sorter;
  return locate(targets, source.points, tri, references(source.points.size()), sorter);
}

vec sub(const vec& a, const vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const vec& a, const vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
vec cross(const vec& a, const vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Where the ray from the origin through p meets the plane of triangle t:
// its barycentric weights (w0, w1, w2), by Cramer's rule.
std::array<double, 3> ray_weights(const vec& p, const mesh& m, std::size_t t) {
  const vec& s0 = m.points[m.triangles[t][0]];
  const vec e1 = sub(m.points[m.triangles[t][1]], s0), e2 = sub(m.points[m.triangles[t][2]], s0);
  // lambda p - a e1 - b e2 = s0
  const vec n = cross(e1, e2);
  // Scales p until it lies in the plane, from lambda (p . n) = s0 . n. With s0 = (1,0,0), n =
  // (1,1,1) and p = (1,1,1), lambda is 1/3. A direction parallel to the plane would divide by
  // zero; containing skips such triangles before it calls this.
  const double lambda = dot(s0, n) / dot(p, n);
  const vec q = sub({lambda * p[0], lambda * p[1], lambda * p[2]}, s0);
  // Writes q as a e1 + b e2 through a 2 x 2 system. In the same example, q = (-2/3, 1/3, 1/3)
  // gives a11 = a22 = 2, a12 = 1, b1 = b2 = 1 and det = 3, so a = b = 1/3 and all three weights
  // are 1/3.
  const double a11 = dot(e1, e1), a12 = dot(e1, e2), a22 = dot(e2, e2);
  const double b1 = dot(e1, q), b2 = dot(e2, q), det = a11 * a22 - a12 * a12;
  const double a = (a22 * b1 - a12 * b2) / det, b = (a11 * b2 - a12 * b1) / det;
  return {1 - a - b, a, b};
}

// Negative as soon as the point lies outside at least one edge, so a single comparison tests all
// three.
double least_weight(const std::array<double, 3>& w) { return std::min({w[0], w[1], w[2]}); }

// Every triangle the direction of p passes through, within tol.
std::vector<std::size_t> containing(const vec& p, const mesh& m, double tol) {
  std::vector<std::size_t> out;
  for (std::size_t t = 0; t < m.triangles.size(); ++t) {
    // The plane must lie ahead of p along the ray, not behind the origin.
    const vec& s0 = m.points[m.triangles[t][0]];
    const vec n = cross(sub(m.points[m.triangles[t][1]], s0), sub(m.points[m.triangles[t][2]], s0));
    // Both products have the same sign exactly when lambda is positive. Without this line the
    // triangle on the opposite side of the sphere would count as well: for p = (1,1,1), s0 =
    // (-1,0,0) and n = (-1,-1,-1), the products are 1 and -3.
    if (dot(s0, n) * dot(p, n) <= 0) continue;
    if (least_weight(ray_weights(p, m, t)) >= -tol) out.push_back(t);
  }
  return out;
}

// Checks a result in two ways: the triangle against a search through all of them, and (u, v)
// against the condition that defines a least-squares fit.
TEST(VertexLocateCore, FindsTheContainingTriangleOfEveryTarget) {
  const mesh target = marlin::test::icosphere(3);
  const mesh source = marlin::test::rotated(marlin::test::icosphere(4), 0.7);
  std::vector<vec> points = target.points;
  // Adds the centroids of the target's triangles. They lie slightly inside the sphere, so it is
  // their direction that has to be matched, not a point on the source surface.
  for (const auto& t : target.triangles) {
    const vec &a = target.points[t[0]], &b = target.points[t[1]], &c = target.points[t[2]];
    points.push_back(
        {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3});
  }
  const located r = locate(points, source);
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.warnings.empty());
  for (std::size_t i = 0; i < points.size(); ++i) {
    // Must stop the test: with t = 0 the index below would wrap round to a huge number.
    ASSERT_GE(r.t[i], 1) << i;
    const auto t = static_cast<std::size_t>(r.t[i]) - 1;
    // The brute-force search over all triangles finds the same one (or, on
    // an edge, one of the triangles sharing it).
    const auto all = containing(points[i], source, 1e-9);
    ASSERT_FALSE(all.empty());
    EXPECT_NE(std::find(all.begin(), all.end(), t), all.end()) << "target " << i;
    EXPECT_GE(least_weight(ray_weights(points[i], source, t)), -1e-9);
    // (u, v) is the least-squares fit of p - s0 by the triangle's edges.
    const vec& s0 = source.points[source.triangles[t][0]];
    const vec e1 = sub(source.points[source.triangles[t][1]], s0);
    const vec e2 = sub(source.points[source.triangles[t][2]], s0);
    const vec d = sub(points[i], s0);
    // What is left of p - s0 after the fit. It need not be zero, as p may lie off the plane, but
    // it must be perpendicular to both edges.
    const vec res = {d[0] - r.u[i] * e1[0] - r.v[i] * e2[0], d[1] - r.u[i] * e1[1] - r.v[i] * e2[1],
                     d[2] - r.u[i] * e1[2] - r.v[i] * e2[2]};
    EXPECT_NEAR(dot(res, e1), 0, 1e-12);
    EXPECT_NEAR(dot(res, e2), 0, 1e-12);
  }
}

// Triangle (1, 2, 3) alone: no grid (C < 8), every target tests it.
const std::vector<vec> flat = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// With the corners of flat, e1 = (-1,1,0) and e2 = (-1,0,1), the edges that on_flat relies on.
const std::vector<std::array<double, 3>> one = {{1, 2, 3}};

vec on_flat(double u, double v) {
  return {1 - u - v, u, v};  // s0 + u e1 + v e2
}

TEST(VertexLocateCore, PassRulesOnOneTriangle) {
  struct row {
    const char* name;
    double u, v;
    bool found;
  };
  // Each limit is tested from both sides. The sum 1.04 passes below 1.05, 1.25 is left to the
  // wider second pass, and 3.5 is beyond its 3.0. A u of -0.0015 is within the margin of 0.002,
  // while -0.0025 is not, although v is well inside.
  const row rows[] = {
      {"first corner", 0, 0, true},
      {"inside", 0.2, 0.3, true},
      {"opposite edge", 0.5, 0.5, true},
      {"beyond the opposite edge by 0.04", 0.52, 0.52, true},  // s < 1.05
      {"slightly outside", -0.0015, 0.5, true},                // within -0.002
      {"beyond, for the second pass", 0.6, 0.65, true},        // s = 1.25 < 3.0
      {"too far outside", -0.0025, 0.5, false},
      {"far beyond", 2.0, 1.5, false},
  };
  std::vector<vec> targets;
  for (const row& r : rows) targets.push_back(on_flat(r.u, r.v));
  // Two more targets after the table, the origin and one with a NaN. They are numbers 9 and 10 in
  // the warnings.
  targets.push_back({0, 0, 0});
  targets.push_back({std::numeric_limits<double>::quiet_NaN(), 1, 1});
  plain_sorter sorter;
  const located got = locate(targets, flat, one, references(3), sorter);
  ASSERT_EQ(got.error, "");
  // Three source vertices are too few for a grid, so there is nothing to sort.
  EXPECT_EQ(sorter.calls, 0);
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(got.t[i], rows[i].found ? 1 : 0) << rows[i].name;
    // Targets that were not found must have zeros here, not the values of a rejected attempt.
    EXPECT_NEAR(got.u[i], rows[i].found ? rows[i].u : 0, 1e-12) << rows[i].name;
    EXPECT_NEAR(got.v[i], rows[i].found ? rows[i].v : 0, 1e-12) << rows[i].name;
    if (!rows[i].found)
      warnings.push_back("No match found for vertex " + std::to_string(i + 1) + ".");
  }
  for (std::size_t i = std::size(rows); i < targets.size(); ++i) {
    EXPECT_EQ(got.t[i], 0);  // no direction
    warnings.push_back("No match found for vertex " + std::to_string(i + 1) + ".");
  }
  EXPECT_EQ(got.warnings, warnings);
}

// The source as triangle rows of 1-based numbers.
std::vector<std::array<double, 3>> rows_of(const mesh& m) {
  std::vector<std::array<double, 3>> tri;
  for (const auto& t : m.triangles) tri.push_back({t[0] + 1.0, t[1] + 1.0, t[2] + 1.0});
  return tri;
}

// A target on a source vertex is a corner of the triangle found; when that
// corner is the first one, u = v = 0 exactly (and that ends the pass).
TEST(VertexLocateCore, SourceVerticesAreCornersOfTheirTriangle) {
  const mesh source = marlin::test::rotated(marlin::test::icosphere(3), 0.3);
  const located r = locate(source.points, source);
  ASSERT_EQ(r.error, "");
  std::size_t first = 0;
  for (std::size_t i = 0; i < source.points.size(); ++i) {
    ASSERT_GE(r.t[i], 1);
    const auto& t = source.triangles[static_cast<std::size_t>(r.t[i]) - 1];
    // The place of the vertex among the triangle's corners, or 3 if the triangle does not contain
    // it, which the next check refuses.
    const int k = static_cast<int>(std::find(t.begin(), t.end(), static_cast<int>(i)) - t.begin());
    ASSERT_LT(k, 3) << i;
    // The corners are s0, s0 + e1 and s0 + e2, so k = 0, 1, 2 stand for (0,0), (1,0) and (0,1).
    EXPECT_NEAR(r.u[i], k == 1 ? 1 : 0, 1e-12);
    EXPECT_NEAR(r.v[i], k == 2 ? 1 : 0, 1e-12);
    if (k == 0) {
      ++first;
      // Compared exactly: p - s0 is a true zero vector here, so no rounding enters.
      EXPECT_EQ(r.u[i], 0);
      EXPECT_EQ(r.v[i], 0);
    }
  }
  // Makes sure the exact comparison above ran for more than half of the vertices and not just for
  // a few.
  EXPECT_GT(first, source.points.size() / 2);
}

// Least-squares (u, v) of p in triangle t, worked out apart from the core.
std::array<double, 2> fit(const vec& p, const mesh& m, std::size_t t) {
  const vec& s0 = m.points[m.triangles[t][0]];
  const vec e1 = sub(m.points[m.triangles[t][1]], s0), e2 = sub(m.points[m.triangles[t][2]], s0);
  const vec d = sub(p, s0);
  // Terms of the 2 x 2 least-squares system; det is positive unless the edges are parallel. Unlike
  // ray_weights, this drops p at right angles onto the plane instead of moving it along its ray,
  // so the two can differ for a point off the plane.
  const double a = dot(e1, e1), b = dot(e1, e2), c = dot(e2, e2), det = a * c - b * b;
  return {(c * dot(e1, d) - b * dot(e2, d)) / det, (a * dot(e2, d) - b * dot(e1, d)) / det};
}

// The midpoint of an edge belongs to both triangles that share it. Where the edge starts or ends
// at the first corner, |u| + |v| is 0.5; where it is the opposite edge, the sum is 1, so the other
// triangle wins if it has 0.5.
TEST(VertexLocateCore, EdgeMidpointsTakeTheTriangleWithTheSmallerSum) {
  const mesh source = marlin::test::icosphere(2);
  // The key holds the smaller number first, so an edge met as (3, 7) in one triangle and (7, 3) in
  // the other collects both under one entry.
  std::map<std::pair<int, int>, std::vector<std::size_t>> edges;
  for (std::size_t t = 0; t < source.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k)
      edges[std::minmax(source.triangles[t][k], source.triangles[t][(k + 1) % 3])].push_back(t);
  std::vector<vec> targets;
  std::vector<double> least;
  for (const auto& [edge, both] : edges) {
    const vec &a = source.points[edge.first], &b = source.points[edge.second];
    targets.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
    // Any start above 1 would do, since neither triangle's sum is larger than that apart from
    // rounding.
    double sum = 10;
    for (std::size_t t : both) {
      const auto uv = fit(targets.back(), source, t);
      sum = std::min(sum, std::fabs(uv[0]) + std::fabs(uv[1]));
    }
    least.push_back(sum);
  }
  const located r = locate(targets, source);
  ASSERT_EQ(r.error, "");
  // Compares the sums and not the triangle numbers, because with equal sums either triangle is a
  // right answer.
  for (std::size_t i = 0; i < targets.size(); ++i)
    EXPECT_NEAR(std::fabs(r.u[i]) + std::fabs(r.v[i]), least[i], 1e-12) << i;
}

TEST(VertexLocateCore, OpenCapFindsBoundaryTargetsAndWarnsOutsideIt) {
  // Only triangles are removed below, those with a mean z of -0.5 or more. All points stay, so the
  // source is still large enough for a grid.
  mesh cap = marlin::test::icosphere(3);
  std::vector<std::array<int, 3>> kept;
  for (const auto& t : cap.triangles)
    if (cap.points[t[0]][2] + cap.points[t[1]][2] + cap.points[t[2]][2] < -1.5) kept.push_back(t);
  cap.triangles = kept;
  // The south pole region, a point just outside one boundary triangle across
  // its edge (s0, s2), and the north pole with no triangle in any window.
  const std::size_t b = 0;
  const auto& t = cap.triangles[b];
  const vec& s0 = cap.points[t[0]];
  const vec e1 = sub(cap.points[t[1]], s0), e2 = sub(cap.points[t[2]], s0);
  // This is u = -0.001, v = 0.5 in triangle b: outside it, but within the margin of 0.002.
  const vec across = {s0[0] - 0.001 * e1[0] + 0.5 * e2[0], s0[1] - 0.001 * e1[1] + 0.5 * e2[1],
                      s0[2] - 0.001 * e1[2] + 0.5 * e2[2]};
  const located r = locate({{0, 0, -1}, across, {0, 0, 1}}, cap);
  ASSERT_EQ(r.error, "");
  EXPECT_GE(r.t[0], 1);
  const auto h = containing({0, 0, -1}, cap, 1e-9);
  EXPECT_NE(std::find(h.begin(), h.end(), static_cast<std::size_t>(r.t[0]) - 1), h.end());
  // If the edge (s0, s2) is shared with another kept triangle, that one contains the point and may
  // be returned instead, so b is demanded only when no triangle contains it.
  if (containing(across, cap, 0).empty()) {
    EXPECT_EQ(r.t[1], b + 1);
    EXPECT_NEAR(r.u[1], -0.001, 1e-9);
    EXPECT_NEAR(r.v[1], 0.5, 1e-9);
  }
  EXPECT_EQ(r.t[2], 0);
  // The single warning also shows that the first two targets were found.
  EXPECT_EQ(r.warnings, std::vector<std::string>{"No match found for vertex 3."});
}

// Runs the same targets with 6, 7 and 8 source vertices, so the search without a grid and the one
// with it must both give a containing triangle.
TEST(VertexLocateCore, GridStartsAtEightSourceVertices) {
  // The octahedron (6 vertices) has no grid; with two unused vertices more it has a 2 x 2 one.
  mesh octahedron;
  octahedron.points = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  octahedron.triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                          {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::vector<vec> targets;
  for (int i = 0; i < 200; ++i)
    targets.push_back({std::sin(i * 1.3), std::cos(i * 2.1), std::sin(i * 0.7 + 1)});
  for (std::size_t extra : {0u, 1u, 2u}) {
    mesh m = octahedron;
    // No triangle uses the added points; they change the vertex count and nothing else.
    for (std::size_t k = 0; k < extra; ++k) m.points.push_back({0.6, 0.8, 0});
    plain_sorter sorter;
    const located r = locate(targets, m.points, rows_of(m), references(m.points.size()), sorter);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(sorter.calls, extra == 2 ? 1 : 0);
    // Holds without a grid too, where both counters are 0: nothing may be released that was not
    // sorted.
    EXPECT_EQ(sorter.releases, sorter.calls);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      ASSERT_GE(r.t[i], 1);
      const auto h = containing(targets[i], m, 1e-9);
      EXPECT_NE(std::find(h.begin(), h.end(), static_cast<std::size_t>(r.t[i]) - 1), h.end());
    }
  }
}

TEST(VertexLocateCore, ReferenceListsAreCheckedButTakeNoPart) {
  const mesh source = marlin::test::icosphere(2);
  const std::vector<vec> targets = marlin::test::rotated(marlin::test::icosphere(1), 0.4).points;
  const std::size_t C = source.points.size();
  plain_sorter sorter;
  const located plain = locate(targets, source.points, rows_of(source), references(C), sorter);
  plain_cell_source other(1, C);  // a row of cells, with other lists
  // Lengths run from 3 to 35, the whole accepted range, and the values end in .5, so they could
  // not serve as triangle numbers. Equal results then show that the contents are not used.
  for (std::size_t i = 0; i < C; ++i)
    other.set_row(i, std::vector<double>(3 + i % 33, static_cast<double>(i) + 0.5));
  const located changed = locate(targets, source.points, rows_of(source), other, sorter);
  ASSERT_EQ(changed.error, "");
  EXPECT_EQ(changed.t, plain.t);
  EXPECT_EQ(changed.u, plain.u);

  const std::int32_t ints[3] = {1, 2, 3};
  // Long enough for the largest case, which claims 36 entries.
  const double d[36] = {1};
  // Describes one cell by class and shape; a null message marks a cell that must be accepted.
  struct bad_case {
    class_id cls;
    std::size_t rows, cols, ndims;
    const void* data;
    const char* message;
  };
  // A cell has to be a two-dimensional double array, or the list itself is refused. Its shape
  // comes next: one row of 3 to 35 entries, so 2 and 36 fail, 35 passes, and a column of three
  // fails.
  const bad_case cases[] = {
      {class_id::int32, 1, 3, 2, ints, "Bad cell contents (reference list)."},
      {class_id::float64, 1, 3, 3, d, "Bad cell contents (reference list)."},
      {class_id::float64, 3, 1, 2, d, "Bad cell contents (reference list entry)."},
      {class_id::float64, 1, 2, 2, d, "Bad cell contents (reference list entry)."},
      {class_id::float64, 1, 36, 2, d, "Bad cell contents (reference list entry)."},
      {class_id::float64, 1, 35, 2, d, nullptr},
  };
  for (const bad_case& c : cases) {
    plain_cell_source refs = references(C);
    // Placed in the middle, so a check of just the first or last cell would miss it.
    refs.set(C / 2, c.cls, c.rows, c.cols, c.data, c.ndims);
    EXPECT_EQ(locate(targets, source.points, rows_of(source), refs, sorter).error,
              c.message == nullptr ? "" : c.message);
  }
  plain_cell_source missing(C, 1);
  // Stops one short and leaves the last cell unset.
  for (std::size_t i = 0; i + 1 < C; ++i) missing.set_row(i, {1, 2, 3});
  EXPECT_EQ(locate(targets, source.points, rows_of(source), missing, sorter).error,
            "Bad cell contents (reference list).");
}

// The source has 42 vertices, so 43 is the first number too high. A fraction is refused here,
// unlike in build_vertex_neighbours, where 2.5 stands for vertex 2.
TEST(VertexLocateCore, TriangleEntriesMustNameSourceVertices) {
  const mesh source = marlin::test::icosphere(1);
  for (double bad : {0.0, 43.0, 1.5, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    auto tri = rows_of(source);
    tri[7][1] = bad;
    plain_sorter sorter;
    EXPECT_EQ(locate({{0, 0, 1}}, source.points, tri, references(42), sorter).error,
              "Triangle entries must be whole numbers from 1 to the number of source vertices.")
        << bad;
  }
}

TEST(VertexLocateCore, ASortThatBreaksItsContractIsRejected) {
  const mesh source = marlin::test::icosphere(2);
  using fix = std::function<void(std::vector<std::int32_t>&, std::vector<double>&)>;
  // The first three spoil a position: below the range, above it, and not whole. The fourth changes
  // a value, so it no longer equals the entry its position names.
  const fix tampering[] = {
      [](auto&, auto& p) { p[3] = 0; },
      [](auto&, auto& p) { p[3] = 1e9; },
      [](auto&, auto& p) { p[3] = 2.5; },
      [](auto& v, auto&) { v[0] += 1; },
      [](auto& v, auto& p) {
        // Both lists are turned round together, so values and positions still match and just the
        // rising order is broken.
        std::reverse(v.begin(), v.end());
        std::reverse(p.begin(), p.end());
      },
  };
  for (const fix& f : tampering) {
    plain_sorter sorter;
    sorter.tamper = f;
    EXPECT_EQ(locate({{0, 0, 1}}, source.points, rows_of(source), references(162), sorter).error,
              "Bad result from host function sort.");
    // The sort's result is given back even when it is refused.
    EXPECT_EQ(sorter.releases, 1);
  }
}

}  // namespace
