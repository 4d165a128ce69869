#include "mesh/adjacency_pack.h"

#include <cmath>
#include <cstdint>

namespace marlin::ext {
namespace {

namespace msg = adjacency_pack_message;

// The word for a neighbour number, or false when no word holds it.
bool to_word(double number, std::uint32_t& word) {
  const double index = std::trunc(number - 1.0);
  if (!(index >= -2147483648.0 && index <= 4294967295.0)) return false;
  word = static_cast<std::uint32_t>(static_cast<std::int64_t>(index));
  return true;
}

// A neighbour row fit for the stream: set, double, 1 to 36 elements, numbers
// that fit a word.
bool valid_row(const cell_element& e) {
  if (!e.set || e.cls != class_id::float64 || e.numel < 1 || e.numel > most_packed_neighbours ||
      e.data == nullptr)
    return false;
  const double* p = static_cast<const double*>(e.data);
  std::uint32_t word = 0;
  for (std::size_t i = 0; i < e.numel; ++i)
    if (!to_word(p[i], word)) return false;
  return true;
}

}  // namespace

adjacency_pack_result pack_neighbours(const cell_source& neighbours, work_allocator& memory,
                                      array_factory& arrays) {
  adjacency_pack_result result;
  const std::size_t V = neighbours.rows();
  work_buffer<std::uint32_t> counts(memory, V);
  if (!counts) {
    result.error = msg::count_buffer;
    return result;
  }
  std::size_t words = V;
  for (std::size_t v = 0; v < V; ++v) {
    const cell_element e = neighbours.element(V + v);
    if (!valid_row(e)) {
      result.error = msg::bad_cells;
      return result;
    }
    counts[v] = static_cast<std::uint32_t>(e.numel);
    words += e.numel;
  }
  result.stream = arrays.create(class_id::uint32, {1, words});
  if (result.stream.cls == class_id::unknown) {
    result.error = msg::stream_output;
    return result;
  }
  if (result.stream.data == nullptr && words > 0) {
    result.error = msg::stream_data;
    return result;
  }
  std::uint32_t* out = result.stream.as<std::uint32_t>();
  for (std::size_t v = 0; v < V; ++v) {
    // Read again: a source may fail to reach the data a second time.
    const cell_element e = neighbours.element(V + v);
    if (e.data == nullptr || e.numel != counts[v]) {
      result.error = msg::bad_cells;
      return result;
    }
    const double* p = static_cast<const double*>(e.data);
    *out++ = counts[v];
    for (std::uint32_t i = 0; i < counts[v]; ++i) to_word(p[i], *out++);
  }
  return result;
}

}  // namespace marlin::ext
