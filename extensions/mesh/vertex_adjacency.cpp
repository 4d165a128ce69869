#include "mesh/vertex_adjacency.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace marlin::ext {
namespace {

namespace msg = vertex_adjacency_message;

constexpr int slots = vertex_pair_slots;
// Longest list a walk can form: a forward walk stops one entry past D <= 30.
constexpr int ring_capacity = slots + 2;

// The pairs of every vertex, packed in slot order: vertex v's are pairs
// first[v] up to first[v + 1], one per corner. Filling and walking the table
// is most of the core's time on a large mesh; packed, it is a fifth of fixed
// 30-slot blocks where vertices have six triangles each.
struct pair_table {
  std::uint32_t* pairs;  // two 1-based vertex numbers per pair
  std::uint32_t* first;  // V + 1 pair offsets
  std::uint8_t* counts;  // pairs per vertex
  std::size_t vertices;
};

// The 0-based corner indices of triangle t, false when one is not a vertex.
bool corners_of(const double* corner, std::size_t t_count, std::size_t t, double top,
                std::uint32_t (&v)[3]) {
  for (int k = 0; k < 3; ++k) {
    const double value = corner[t + k * t_count];
    // Also false for NaN; fractional numbers denote the vertex below them.
    if (!(value >= 1.0 && value <= top)) return false;
    v[k] = static_cast<std::uint32_t>(value - 1.0);
  }
  return true;
}

// Counts the corners of each vertex, triangle by triangle, with the checks
// in the order the pairs would be added; an error message or "".
std::string count_corners(const typed_array& triangles, const pair_table& table) {
  const std::size_t t_count = triangles.extent(0);
  const double* corner = triangles.as<double>();
  const double top = static_cast<double>(table.vertices);
  for (std::size_t t = 0; t < t_count; ++t) {
    std::uint32_t v[3];
    if (!corners_of(corner, t_count, t, top, v)) return msg::bad_triangles;
    for (const std::uint32_t a : v) {
      const int used = table.counts[a];
      if (used + 1 > slots) return format_message(msg::too_many_triangles, a + 1);
      table.counts[a] = static_cast<std::uint8_t>(used + 1);
    }
  }
  return "";
}

// Adds the corners' pairs, triangle by triangle, once they are counted:
// (b, c) to corner a, (c, a) to b, (a, b) to c.
void place_pairs(const typed_array& triangles, const pair_table& table) {
  // first[v + 1] is v's next free pair while pairs are placed, and so ends
  // where v + 1's pairs begin.
  std::uint32_t total = 0;
  table.first[0] = 0;
  for (std::size_t v = 0; v < table.vertices; ++v) {
    table.first[v + 1] = total;
    total += table.counts[v];
  }
  const std::size_t t_count = triangles.extent(0);
  const double* corner = triangles.as<double>();
  const double top = static_cast<double>(table.vertices);
  for (std::size_t t = 0; t < t_count; ++t) {
    std::uint32_t v[3];
    corners_of(corner, t_count, t, top, v);  // checked while counting
    for (int k = 0; k < 3; ++k) {
      std::uint32_t* pair = table.pairs + std::size_t{2} * table.first[v[k] + 1]++;
      pair[0] = v[(k + 1) % 3] + 1;
      pair[1] = v[(k + 2) % 3] + 1;
    }
  }
}

// First of the `count` pairs whose element `side` (0 or 1) equals value, or -1.
int find_slot(const std::uint32_t* pairs, int count, int side, std::uint32_t value) {
  for (int k = 0; k < count; ++k)
    if (pairs[2 * k + side] == value) return k;
  return -1;
}

struct ring {
  std::uint32_t entries[ring_capacity];
  int length = 0;
  int expected = 0;
};

// Orders the neighbours of vertex `number` (1-based); an error message or "".
std::string walk_ring(const std::uint32_t* pairs, int count, int number, ring& r,
                      const warning_sink& warn) {
  r.expected = count == 1 ? 2 : count;
  r.length = 0;
  // A vertex without pairs walks from the empty slot's zeros.
  r.entries[r.length++] = count > 0 ? pairs[0] : 0;
  std::uint32_t cur = count > 0 ? pairs[1] : 0;
  bool open = false;
  while (cur != r.entries[0]) {
    const int k = find_slot(pairs, count, 0, cur);
    if (k < 0) {
      open = true;
      break;
    }
    r.entries[r.length++] = cur;
    cur = pairs[2 * k + 1];
    if (r.length > r.expected) {
      open = true;
      break;
    }
  }
  if (!open) return "";

  // The fan is open: walk back from where the forward walk stopped.
  warn(format_message(msg::resolving, number));
  r.expected = count + 1;
  std::uint32_t back[slots];
  int n = 0;
  back[n++] = cur;
  while (n < slots) {
    const int k = find_slot(pairs, count, 1, back[n - 1]);
    if (k < 0) break;
    back[n++] = pairs[2 * k];
  }
  if (n != r.expected) return format_message(msg::unresolvable, number, r.expected, n);
  for (int i = 0; i < n; ++i) r.entries[i] = back[n - 1 - i];
  r.length = n;
  return "";
}

// Places a 1 x n row into `cells`; null (with `failure`) when it fails.
double* place_row(cell_factory& cells, int handle, std::size_t index, std::size_t n,
                  cell_factory::row_failure& failure) {
  double* p = cells.create_row(handle, index, n, failure);
  return failure == cell_factory::row_failure::none ? p : nullptr;
}

// Fills the neighbour cell array and collects the bad vertices (when `bad`).
std::string order_all(const pair_table& table, cell_factory& cells, int handle, std::uint32_t* bad,
                      std::size_t& bad_count, const warning_sink& warn) {
  using failure_t = cell_factory::row_failure;
  const std::size_t V = table.vertices;
  ring r;
  for (std::size_t v = 0; v < V; ++v) {
    const int number = static_cast<int>(v + 1);
    const std::string error =
        walk_ring(table.pairs + std::size_t{2} * table.first[v], table.counts[v], number, r, warn);
    if (!error.empty()) return error;
    if (r.length != r.expected) {
      if (bad != nullptr) bad[bad_count++] = static_cast<std::uint32_t>(number);
      warn(format_message(msg::cutting_back, number));
    }
    failure_t failure = failure_t::none;
    double* count = place_row(cells, handle, v, 1, failure);
    if (count == nullptr)
      return failure == failure_t::creation ? msg::count_scalar : msg::neighbour_data;
    *count = r.length;
    const auto length = static_cast<std::size_t>(r.length);
    double* list = place_row(cells, handle, V + v, length, failure);
    if (list == nullptr)
      return failure == failure_t::creation ? msg::neighbour_row : msg::neighbour_data;
    for (int i = 0; i < r.length; ++i) list[i] = r.entries[i];
  }
  return "";
}

// The triangle numbers at each vertex, in triangle order.
std::string list_triangles(const typed_array& triangles, const pair_table& table,
                           std::uint8_t* filled, cell_factory& cells, int& handle) {
  const std::size_t V = table.vertices;
  handle = cells.create_cells(V, 1);
  if (handle < 0) return msg::triangle_cells;
  // Rows of the vertices, reached again by vertex while filling.
  std::vector<double*> rows;
  try {
    rows.assign(V, nullptr);
  } catch (...) {
    return msg::triangle_cells;
  }
  for (std::size_t v = 0; v < V; ++v) {
    cell_factory::row_failure failure = cell_factory::row_failure::none;
    rows[v] = place_row(cells, handle, v, table.counts[v], failure);
    if (failure != cell_factory::row_failure::none) return format_message(msg::triangle_row, v + 1);
  }
  const std::size_t t_count = triangles.extent(0);
  const double* corner = triangles.as<double>();
  for (std::size_t t = 0; t < t_count; ++t)
    for (int k = 0; k < 3; ++k) {
      const auto v = static_cast<std::size_t>(corner[t + k * t_count] - 1.0);
      rows[v][filled[v]++] = static_cast<double>(t + 1);
    }
  return "";
}

}  // namespace

const char* check_vertex_adjacency_arguments(const face_arguments& in, int outputs,
                                             std::size_t& vertices) {
  constexpr double most_vertices = 10000000;
  if (in.size() != 2 || outputs > 3) return msg::bad_count;
  const argument_facts count = in.facts(0), corners = in.facts(1);
  if (!is_real_double(count) || !is_real_double(corners) || count.count != 1)
    return msg::input_class;
  const double v = in.number(0);
  if (!std::isfinite(v) || v < 1 || v > most_vertices || v != std::floor(v))
    return msg::vertex_count;
  if (corners.ndims != 2 || corners.columns != 3) return msg::triangle_shape;
  vertices = static_cast<std::size_t>(v);
  return nullptr;
}

vertex_adjacency_result build_vertex_neighbours(std::size_t vertex_count,
                                                const typed_array& triangles, int outputs,
                                                work_allocator& memory, cell_factory& cells,
                                                array_factory& arrays, const warning_sink& warn) {
  vertex_adjacency_result result;
  const std::size_t V = vertex_count;
  // Three pairs per triangle and the vertices' offsets.
  const std::size_t pair_values = 6 * triangles.extent(0);
  work_buffer<std::uint32_t> pairs(memory, pair_values + V + 1);
  if (!pairs) {
    result.error = msg::pair_table;
    return result;
  }
  work_buffer<std::uint8_t> counts(memory, V);
  work_buffer<std::uint8_t> filled(memory, V);
  if (!counts || !filled) {
    result.error = msg::counters;
    return result;
  }
  const pair_table table{pairs.get(), pairs.get() + pair_values, counts.get(), V};
  result.error = count_corners(triangles, table);
  if (!result.error.empty()) return result;
  place_pairs(triangles, table);

  result.neighbours = cells.create_cells(V, 2);
  if (result.neighbours < 0) {
    result.error = msg::cell_array;
    return result;
  }
  const bool collect = outputs >= 2;
  std::optional<work_buffer<std::uint32_t>> bad;
  if (collect) {
    bad.emplace(memory, V);
    if (!*bad) {
      result.error = msg::bad_buffer;
      return result;
    }
  }
  std::size_t bad_count = 0;
  result.error =
      order_all(table, cells, result.neighbours, collect ? bad->get() : nullptr, bad_count, warn);
  if (!result.error.empty()) return result;

  if (collect) {
    const std::size_t rows = bad_count == 0 ? 0 : 1;
    result.bad = arrays.create(class_id::float64, {rows, bad_count});
    if (result.bad.cls == class_id::unknown || (bad_count > 0 && result.bad.data == nullptr)) {
      result.error = msg::bad_output;
      return result;
    }
    // Vertices were visited in ascending order, so the list is sorted.
    for (std::size_t i = 0; i < bad_count; ++i) result.bad.as<double>()[i] = (*bad)[i];
  }
  if (outputs >= 3)
    result.error = list_triangles(triangles, table, filled.get(), cells, result.triangles);
  return result;
}

}  // namespace marlin::ext
