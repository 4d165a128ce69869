// build_vertex_neighbours without a host: rings of closed icospheres, open
// fans, vertices in no triangle or in two fans, the 30-slot limit, and the
// triangle lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "extensions/mesh/mesh_fixtures.h"
#include "mesh/vertex_adjacency.h"

namespace {

using marlin::ext::class_id;
using marlin::ext::heap_allocator;
using marlin::ext::plain_cells;
using marlin::ext::typed_array;
using marlin::test::column_major;
using marlin::test::fan;
using marlin::test::plain_arrays;

// Results of one run copied into plain vectors, so a test can compare them after the memory and
// cells used by run are gone. After an error just the message and the warnings raised before it
// are filled; the other vectors stay empty.
struct adjacency {
  std::string error;
  std::vector<std::vector<double>> rings;  // column 2 of each row
  std::vector<double> counts;              // column 1
  // 1-based vertex numbers; stays empty with fewer than two outputs, whether or not some vertex
  // was bad.
  std::vector<double> bad;
  // For each vertex, the 1-based numbers of the triangles it belongs to; stays empty with fewer
  // than three outputs.
  std::vector<std::vector<double>> triangles;
  std::vector<std::string> warnings;
};

// The corners come column by column: all first corners, then all second, then all third, so their
// number must be a multiple of 3. An empty vector makes a 0 x 3 matrix. The outputs argument plays
// the part of the caller's output count and decides which results exist to be read.
adjacency run(std::size_t vertices, const std::vector<double>& corners, int outputs = 3) {
  adjacency out;
  heap_allocator memory;
  plain_cells cells;
  plain_arrays arrays;
  // typed_array takes a pointer to non-const data, hence the cast. It points straight at the
  // test's own vector, which has to live until the call returns.
  typed_array tri{class_id::float64, {corners.size() / 3, 3}, const_cast<double*>(corners.data())};
  const auto r = marlin::ext::build_vertex_neighbours(
      vertices, tri, outputs, memory, cells, arrays,
      [&](const std::string& w) { out.warnings.push_back(w); });
  out.error = r.error;
  // With an error set, the handles in r are not looked up at all.
  if (!r.error.empty()) return out;
  // The result is a V x 2 cell array stored column by column: items[v] holds the count and items[V
  // + v] the ring. With V = 4, vertex index 2 has its count in items[2] and its ring in items[6].
  const plain_cells::array& n = cells.at(r.neighbours);
  EXPECT_EQ(n.rows, vertices);
  EXPECT_EQ(n.cols, 2u);
  for (std::size_t v = 0; v < vertices; ++v) {
    EXPECT_EQ(n.items[v].size(), 1u);
    out.counts.push_back(n.items[v][0]);
    out.rings.push_back(n.items[vertices + v]);
  }
  if (outputs >= 2) {
    // An empty bad list has zero rows as well as zero columns; a filled one is a single row.
    EXPECT_EQ(r.bad.dims[0], r.bad.dims[1] == 0 ? 0u : 1u);
    out.bad.assign(r.bad.as<double>(), r.bad.as<double>() + r.bad.numel());
  } else {
    // An output that was not asked for keeps the class unknown, so its data must not be read.
    EXPECT_EQ(r.bad.cls, class_id::unknown);
  }
  // A negative handle means that no triangle lists were made, so the handle is passed to cells.at
  // only when three outputs were asked for.
  if (outputs >= 3)
    out.triangles = cells.at(r.triangles).items;
  else
    EXPECT_LT(r.triangles, 0);
  return out;
}

using rows = std::vector<std::vector<double>>;

// Compares the rings with facts taken straight from the triangles: each step of a ring must be a
// triangle in its own orientation, the starting corner is fixed by the vertex's first triangle,
// and the triangle lists must match in order.
TEST(VertexAdjacencyCore, IcosphereRingsAreClosedAndFollowTheTriangles) {
  for (int level = 0; level <= 7; ++level) {
    const marlin::test::mesh m = marlin::test::icosphere(level);
    const std::size_t V = m.points.size();
    const adjacency a = run(V, m.triangle_matrix());
    ASSERT_EQ(a.error, "") << "level " << level;
    // The message is evaluated only when the check fails, and then the list holds at least one
    // warning, so front() is valid.
    EXPECT_TRUE(a.warnings.empty()) << a.warnings.front();
    EXPECT_TRUE(a.bad.empty());
    // Oriented corner triples (v, next, after) of every triangle.
    std::set<std::array<int, 3>> oriented;
    // Filled in rising triangle order, so at[v][0] is the first triangle of v and the whole list
    // can be compared without sorting.
    std::vector<std::vector<double>> at(V);
    for (std::size_t t = 0; t < m.triangles.size(); ++t) {
      const auto& c = m.triangles[t];
      for (int k = 0; k < 3; ++k) {
        // A triangle 0, 1, 2 enters as (1,2,3), (2,3,1) and (3,1,2). The reversed (1,3,2) is not
        // among them, so a ring walked the wrong way round fails.
        oriented.insert({c[k] + 1, c[(k + 1) % 3] + 1, c[(k + 2) % 3] + 1});
        at[c[k]].push_back(static_cast<double>(t + 1));
      }
    }
    std::size_t fives = 0;
    for (std::size_t v = 0; v < V; ++v) {
      const auto& ring = a.rings[v];
      ASSERT_TRUE(ring.size() == 5 || ring.size() == 6) << "vertex " << v + 1;
      fives += ring.size() == 5;
      EXPECT_EQ(a.counts[v], ring.size());
      // As a set the ring keeps its size, so no neighbour occurs twice.
      EXPECT_EQ(std::set<double>(ring.begin(), ring.end()).size(), ring.size());
      for (std::size_t i = 0; i < ring.size(); ++i) {
        // The modulo pairs the last neighbour with the first, which makes the closing step a
        // checked triangle too.
        const int b = static_cast<int>(ring[i]), c = static_cast<int>(ring[(i + 1) % ring.size()]);
        ASSERT_TRUE(oriented.count({static_cast<int>(v + 1), b, c}))
            << "level " << level << " vertex " << v + 1 << " step " << i;
      }
      // The ring starts at the corner after v in v's first triangle.
      const auto& first = m.triangles[static_cast<std::size_t>(at[v][0]) - 1];
      // v is a corner of this triangle by the way the list was built, so find succeeds and k is 0,
      // 1 or 2.
      const int k = static_cast<int>(std::find(first.begin(), first.end(), static_cast<int>(v)) -
                                     first.begin());
      EXPECT_EQ(ring[0], first[(k + 1) % 3] + 1);
      ASSERT_EQ(a.triangles[v], at[v]);
    }
    // On a closed triangulated sphere the sum of (6 - neighbours) over the vertices is 12. With
    // fives and sixes alone, that leaves exactly twelve fives at any level.
    EXPECT_EQ(fives, 12u);
  }
}

// Rings take their direction from the triangles, so this settles which way round the fixture's
// rings run.
TEST(VertexAdjacencyCore, FixtureIcosphereIsOutwardOriented) {
  const marlin::test::mesh m = marlin::test::icosphere(2);
  for (const auto& t : m.triangles) {
    const auto &a = m.points[t[0]], &b = m.points[t[1]], &c = m.points[t[2]];
    const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    // The normal must point away from the origin. For corners (1,0,0), (0,1,0), (0,0,1) it is
    // (1,1,1) and the product with the first corner is 1; with two corners swapped it would be -1.
    EXPECT_GT(n[0] * a[0] + n[1] * a[1] + n[2] * a[2], 0);
  }
}

// A cap cut from an icosphere: interior vertices keep closed rings, every
// boundary vertex gets its open fan from the neighbour where the fan starts
// to the one where it ends, after the resolve warning and nothing else.
TEST(VertexAdjacencyCore, OpenCapGivesBoundaryFansInOrder) {
  const marlin::test::mesh sphere = marlin::test::icosphere(4);
  std::vector<std::array<double, 3>> cap;
  // Keeps the triangles whose corners have a mean z above 0.4, with their corners renumbered from
  // 1.
  for (const auto& t : sphere.triangles)
    if (sphere.points[t[0]][2] + sphere.points[t[1]][2] + sphere.points[t[2]][2] > 1.2)
      cap.push_back({t[0] + 1.0, t[1] + 1.0, t[2] + 1.0});
  // V still counts the whole sphere, so vertices below the cut lie in no triangle and must turn up
  // in the bad list.
  const std::size_t V = sphere.points.size();
  const adjacency a = run(V, column_major(cap));
  ASSERT_EQ(a.error, "");
  // Pairs (next, after) of each vertex, from the triangles.
  std::vector<std::vector<std::pair<double, double>>> pairs(V);
  // A triangle (a, b, c) gives a the pair (b, c), b the pair (c, a) and c the pair (a, b). These
  // pairs are the expected data, built without the function under test.
  for (const auto& t : cap)
    for (int k = 0; k < 3; ++k)
      pairs[static_cast<std::size_t>(t[k]) - 1].push_back({t[(k + 1) % 3], t[(k + 2) % 3]});
  std::vector<std::string> warnings;
  std::vector<double> bad;
  std::size_t open = 0;
  for (std::size_t v = 0; v < V; ++v) {
    const auto& p = pairs[v];
    const auto& ring = a.rings[v];
    const std::string number = std::to_string(v + 1);
    // A vertex without pairs is reported once and listed as bad; its ring is left to the
    // hand-worked cases.
    if (p.empty()) {
      bad.push_back(static_cast<double>(v + 1));
      warnings.push_back("Invalid neighborhood for vertex " + number + "; cutting back.");
      continue;
    }
    auto starts = [&](double x) {
      return std::any_of(p.begin(), p.end(), [&](const auto& q) { return q.first == x; });
    };
    auto ends = [&](double x) {
      return std::any_of(p.begin(), p.end(), [&](const auto& q) { return q.second == x; });
    };
    // Closed means that each pair's first neighbour is also the second one of some pair. (2,3),
    // (3,4), (4,2) is closed; without (4,2), nothing ends at 2 and the fan is open.
    const bool closed =
        std::all_of(p.begin(), p.end(), [&](const auto& q) { return ends(q.first); });
    // Each step of the ring is one of the vertex's triangles.
    const std::size_t steps = closed ? ring.size() : ring.size() - 1;
    // Together with the search below this checks the walk's length: a closed ring of n neighbours
    // has n steps, an open one n - 1.
    ASSERT_EQ(steps, p.size()) << number;
    for (std::size_t i = 0; i < steps; ++i) {
      // The index wraps round just for closed rings; in an open one the last step ends at the last
      // neighbour.
      const std::pair<double, double> step{ring[i], ring[(i + 1) % ring.size()]};
      EXPECT_NE(std::find(p.begin(), p.end(), step), p.end()) << number;
    }
    if (!closed) {
      ++open;
      warnings.push_back("Trying to resolve neighbors for vertex " + number + "...");
      EXPECT_FALSE(ends(ring.front())) << number;   // where the fan starts
      EXPECT_FALSE(starts(ring.back())) << number;  // where it ends
    }
  }
  // Guards against a cut that leaves no real boundary, which would let the checks on open fans
  // pass without running.
  EXPECT_GT(open, 10u);
  // Compared as a whole, so the warnings must come in vertex order with at most one for a vertex.
  EXPECT_EQ(a.warnings, warnings);
  EXPECT_EQ(a.bad, bad);
}

// Hand-worked neighbourhoods: expected rings, bad list and warnings.
struct fan_case {
  const char* name;
  std::size_t vertices;
  std::vector<std::array<double, 3>> triangles;
  rows rings;
  std::vector<double> bad;
  std::vector<std::string> warnings;
};

TEST(VertexAdjacencyCore, HandWorkedNeighbourhoods) {
  auto two_fans = fan(1, {2, 3, 4}, true);
  for (const auto& t : fan(1, {5, 6, 7, 8}, true)) two_fans.push_back(t);
  const std::vector<fan_case> cases = {
      // (1,2,3): vertex 1 has pair (2,3), 2 has (3,1), 3 has (1,2).
      {"one triangle",
       3,
       {{1, 2, 3}},
       {{2, 3}, {3, 1}, {1, 2}},
       {},
       {"Trying to resolve neighbors for vertex 1...",
        "Trying to resolve neighbors for vertex 2...",
        "Trying to resolve neighbors for vertex 3..."}},
      // Vertex 4 has pairs (1,2), (2,3): the open fan [1, 2, 3]; vertex 2 has
      // (4,1), (3,4): walked back from 1 it is [3, 4, 1].
      {"boundary pairs",
       4,
       {{4, 1, 2}, {4, 2, 3}},
       {{2, 4}, {3, 4, 1}, {4, 2}, {1, 2, 3}},
       {},
       {"Trying to resolve neighbors for vertex 1...",
        "Trying to resolve neighbors for vertex 2...",
        "Trying to resolve neighbors for vertex 3...",
        "Trying to resolve neighbors for vertex 4..."}},
      // Vertex 3 is in no triangle.
      {"isolated vertex",
       4,
       {{1, 2, 4}},
       {{2, 4}, {4, 1}, {0}, {1, 2}},
       {3},
       {"Trying to resolve neighbors for vertex 1...",
        "Trying to resolve neighbors for vertex 2...",
        "Invalid neighborhood for vertex 3; cutting back.",
        "Trying to resolve neighbors for vertex 4..."}},
      // The last vertex is in no triangle: its ring is the empty slot's zero.
      {"last vertex isolated",
       4,
       {{1, 2, 3}},
       {{2, 3}, {3, 1}, {1, 2}, {0}},
       {4},
       {"Trying to resolve neighbors for vertex 1...",
        "Trying to resolve neighbors for vertex 2...",
        "Trying to resolve neighbors for vertex 3...",
        "Invalid neighborhood for vertex 4; cutting back."}},
      // Vertex 1 is the centre of two closed fans: only the first ring stays.
      {"two fans",
       8,
       two_fans,
       {{2, 3, 4}, {3, 1, 4}, {4, 1, 2}, {2, 1, 3}, {6, 1, 8}, {7, 1, 5}, {8, 1, 6}, {5, 1, 7}},
       {1},
       {"Invalid neighborhood for vertex 1; cutting back.",
        "Trying to resolve neighbors for vertex 2...",
        "Trying to resolve neighbors for vertex 3...",
        "Trying to resolve neighbors for vertex 4...",
        "Trying to resolve neighbors for vertex 5...",
        "Trying to resolve neighbors for vertex 6...",
        "Trying to resolve neighbors for vertex 7...",
        "Trying to resolve neighbors for vertex 8..."}},
      // Fractional corners denote the vertex below: 2.5 is vertex 2.
      {"fractional corners",
       3,
       {{1.9, 2.5, 3}},
       {{2, 3}, {3, 1}, {1, 2}},
       {},
       {"Trying to resolve neighbors for vertex 1...",
        "Trying to resolve neighbors for vertex 2...",
        "Trying to resolve neighbors for vertex 3..."}},
  };
  for (const fan_case& c : cases) {
    const adjacency a = run(c.vertices, column_major(c.triangles));
    ASSERT_EQ(a.error, "") << c.name;
    EXPECT_EQ(a.rings, c.rings) << c.name;
    for (std::size_t v = 0; v < c.vertices; ++v) EXPECT_EQ(a.counts[v], a.rings[v].size());
    EXPECT_EQ(a.bad, c.bad) << c.name;
    EXPECT_EQ(a.warnings, c.warnings) << c.name;
  }
}

TEST(VertexAdjacencyCore, TwoFansKeepTheirCountsPerVertexInTriangleLists) {
  auto two_fans = fan(1, {2, 3, 4}, true);
  for (const auto& t : fan(1, {5, 6, 7, 8}, true)) two_fans.push_back(t);
  const adjacency a = run(8, column_major(two_fans));
  ASSERT_EQ(a.error, "");
  // The ring of vertex 1 is cut back to the first fan, yet its triangle list keeps all seven
  // triangles.
  EXPECT_EQ(a.triangles[0], (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  // Vertex 2 opens the first fan's ring, so it lies in that fan's first triangle and in the one
  // that closes it; vertex 5 does the same in the second fan with triangles 4 and 7.
  EXPECT_EQ(a.triangles[1], (std::vector<double>{1, 3}));
  EXPECT_EQ(a.triangles[4], (std::vector<double>{4, 7}));
}

// A closed fan over n ring vertices has n triangles and an open one n - 1, so the limit on
// triangles and the limit on neighbours are reached at different fan sizes.
TEST(VertexAdjacencyCore, ThirtySlotsAtOneVertex) {
  std::vector<double> ring30, ring31;
  // ring30 takes 2 to 31 and ring31 at first just 32; the insert below puts the other thirty in
  // front, giving 2 to 32.
  for (int i = 0; i < 31; ++i) (i < 30 ? ring30 : ring31).push_back(i + 2);
  ring31.insert(ring31.begin(), ring30.begin(), ring30.end());

  const adjacency closed30 = run(31, column_major(fan(1, ring30, true)));
  ASSERT_EQ(closed30.error, "");
  EXPECT_EQ(closed30.rings[0], ring30);
  EXPECT_EQ(closed30.triangles[0].size(), 30u);

  // 31 triangles: the 31st pair has no slot.
  EXPECT_EQ(run(32, column_major(fan(1, ring31, true))).error, "Too many triangles at vertex 1.");
  // The fan's 31st triangle may come anywhere; the vertex it overflows is named.
  auto late = fan(5, ring31, true);
  for (auto& t : late) std::replace(t.begin(), t.end(), 1.0, 33.0);
  EXPECT_EQ(run(33, column_major(late)).error, "Too many triangles at vertex 5.");

  // An open fan of 30 triangles needs 31 neighbours; the backward walk stops at 30.
  const adjacency open30 = run(32, column_major(fan(1, ring31, false)));
  EXPECT_EQ(open30.error, "Unresolvable neighbors for vertex 1 (31, 30).");
  // 29 triangles open: 30 neighbours in fan order.
  const adjacency open29 = run(31, column_major(fan(1, ring30, false)));
  ASSERT_EQ(open29.error, "");
  EXPECT_EQ(open29.rings[0], ring30);
}

// Corners are checked and counted triangle by triangle, so the first fault
// in triangle order is the one reported.
TEST(VertexAdjacencyCore, TheFirstFaultInTriangleOrderIsReported) {
  std::vector<double> ring31;
  for (int i = 0; i < 31; ++i) ring31.push_back(i + 2);
  const auto fan31 = fan(1, ring31, true);
  const std::array<double, 3> outside{2, 3, 40};
  auto bad_last = fan31, bad_first = fan31, bad_at_31 = fan31;
  bad_last.push_back(outside);
  bad_first.insert(bad_first.begin(), outside);
  bad_at_31[30][2] = 40;  // the triangle that overflows vertex 1 also has a bad corner
  const struct {
    const char* name;
    std::vector<std::array<double, 3>> triangles;
    std::string error;
  } cases[] = {
      {"overflow, then a bad corner", bad_last, "Too many triangles at vertex 1."},
      {"a bad corner, then the overflow", bad_first, "Bad triangles argument."},
      {"a bad corner in the overflowing triangle", bad_at_31, "Bad triangles argument."},
  };
  for (const auto& c : cases) EXPECT_EQ(run(33, column_major(c.triangles)).error, c.error) << c.name;
}

// Vertices 1, 2 and 4 have open fans and vertex 3 has no triangle, which makes four warnings even
// though the bad list is not returned.
TEST(VertexAdjacencyCore, OneOutputCollectsNoBadListButWarns) {
  const adjacency a = run(4, column_major({{1, 2, 4}}), 1);
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.rings[2], (std::vector<double>{0}));
  EXPECT_EQ(a.counts[2], 1);
  EXPECT_EQ(a.warnings.size(), 4u);
  EXPECT_TRUE(a.triangles.empty());
}

// The range applies to the value as given, before its fraction is dropped: 4.5 is refused with
// four vertices although it would come down to 4, and 0.99 is below 1. The bad corner sits in the
// second triangle, behind a valid one.
TEST(VertexAdjacencyCore, CornersOutsideTheVertexRangeAreRejected) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {0.0, 0.99, 4.5, 5.0, -1.0, nan, inf, -inf}) {
    EXPECT_EQ(run(4, column_major({{1, 2, 3}, {2, bad, 4}})).error, "Bad triangles argument.")
        << bad;
  }
  EXPECT_EQ(run(4, column_major({{1, 2, 4}})).error, "");  // V itself is a vertex
}

// No triangles is not an error. Rings get the placeholder {0}, whereas the triangle lists are
// really empty.
TEST(VertexAdjacencyCore, NoTrianglesLeavesEveryVertexBad) {
  const adjacency a = run(3, {});
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.bad, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(a.rings, (rows{{0}, {0}, {0}}));
  EXPECT_EQ(a.triangles, (rows{{}, {}, {}}));
}

}  // namespace
