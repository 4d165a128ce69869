#pragma once
// adjacency_unpack core: the neighbour lists of V vertices read from the
// start of a neighbour stream (per vertex a count word, then that many
// 0-based neighbour indices), and the number of words they occupy.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/typed_array.h"
#include "common/work_allocator.h"
#include "mesh/mesh_cells.h"

namespace marlin::ext {

namespace adjacency_unpack_message {
inline constexpr const char* too_short = "Neighbors stream too short.";
inline constexpr const char* too_little = "Too little data in stream.";
inline constexpr const char* cell_array = "Error creating Neighbors cell array.";
inline constexpr const char* used_output = "Error creating skip indicator.";
inline constexpr const char* used_data = "Error allocating skip indicator memory.";
inline constexpr const char* list_row = "Error creating neighbor list.";
inline constexpr const char* list_data = "Error allocating memory for neighbor list.";
}  // namespace adjacency_unpack_message

struct adjacency_unpack_result {
  std::string error;    // empty on success
  int neighbours = -1;  // V x 2 cell array from the cell_factory
  typed_array used;     // 1 x 1 double from the array_factory: V plus all counts
};

// [neighbours, used] = adjacency_unpack(stream, V) on a stream of `words`
// 32-bit words. Counts are unsigned: one that the words left cannot hold
// (2^31 and more among them) is "Too little data in stream.", and no word
// beyond the stream is read. Each neighbour number is its word plus 1 in
// 32-bit arithmetic, so the word 4294967295 reads as 0.
adjacency_unpack_result unpack_neighbours(const std::uint32_t* stream, std::size_t words,
                                          std::size_t vertex_count, cell_factory& cells,
                                          array_factory& arrays);

}  // namespace marlin::ext
