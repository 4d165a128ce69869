/*
 * Turns a packed stream back into a V x 2 cell array, vertex by vertex: the count goes to column
 * 1, the neighbour numbers to column 2. unpack_neighbours creates both outputs before read_lists
 * walks the stream, so a stream that runs short is found with some rows already placed. The result
 * then carries an error, and the word count is not written.
 */
#include "mesh/adjacency_unpack.h"

namespace marlin::ext {
namespace {

namespace msg = adjacency_unpack_message;

// Reads the lists into `handle`; an error message or "".
const char* read_lists(const std::uint32_t* stream, std::size_t words, std::size_t V,
                       cell_factory& cells, int handle, std::size_t& used) {
  using failure_t = cell_factory::row_failure;
  // The total counts every vertex's count word, so the next count word lies
  // inside the stream whenever the total does.
  std::size_t total = V;
  std::size_t at = 0;
  for (std::size_t v = 0; v < V; ++v) {
    const std::size_t n = stream[at];
    // The subtraction cannot wrap: total starts at V, which is at most words / 4, and grows only
    // by counts that passed this test. With 12 words, V = 3 and a first count of 10, only 9 are
    // left, so it fails.
    if (n > words - total) return msg::too_little;
    total += n;
    failure_t failure = failure_t::none;
    double* count = cells.create_row(handle, v, 1, failure);
    if (failure != failure_t::none)
      return failure == failure_t::creation ? msg::list_row : msg::list_data;
    *count = static_cast<double>(n);
    // An empty list may come back as null without a failure; the copy loop then runs zero times.
    double* list = cells.create_row(handle, V + v, n, failure);
    if (failure != failure_t::none)
      return failure == failure_t::creation ? msg::list_row : msg::list_data;
    const std::uint32_t* word = stream + at + 1;
    for (std::size_t i = 0; i < n; ++i) list[i] = static_cast<std::uint32_t>(word[i] + 1u);
    at += n + 1;
  }
  used = total;
  return "";
}

}  // namespace

adjacency_unpack_result unpack_neighbours(const std::uint32_t* stream, std::size_t words,
                                          std::size_t vertex_count, cell_factory& cells,
                                          array_factory& arrays) {
  adjacency_unpack_result result;
  const std::size_t V = vertex_count;
  // Requires four words per vertex; dividing avoids an overflow in V * 4. For V = 3, 11 words fail
  // and 12 pass.
  if (words / 4 < V) {
    result.error = msg::too_short;
    return result;
  }
  result.neighbours = cells.create_cells(V, 2);
  if (result.neighbours < 0) {
    result.error = msg::cell_array;
    return result;
  }
  result.used = arrays.create(class_id::float64, {1, 1});
  if (result.used.cls == class_id::unknown) {
    result.error = msg::used_output;
    return result;
  }
  if (result.used.data == nullptr) {
    result.error = msg::used_data;
    return result;
  }
  std::size_t used = 0;
  result.error = read_lists(stream, words, V, cells, result.neighbours, used);
  if (result.error.empty()) *result.used.as<double>() = static_cast<double>(used);
  return result;
}

}  // namespace marlin::ext
