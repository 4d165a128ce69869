#pragma once
// adjacency_pack core: a neighbour cell array written as a neighbour stream
// (per vertex its count, then each neighbour number minus 1 as a word).

#include <cstddef>
#include <string>

#include "common/typed_array.h"
#include "common/work_allocator.h"
#include "mesh/mesh_cells.h"

namespace marlin::ext {

namespace adjacency_pack_message {
inline constexpr const char* bad_cells = "Invalid neighbors cell array.";
inline constexpr const char* count_buffer = "Error allocating temporary array.";
inline constexpr const char* stream_output = "Error creating neighbors stream.";
inline constexpr const char* stream_data = "Error allocating neighbors stream memory.";
}  // namespace adjacency_pack_message

// Longest neighbour row a stream may carry.
inline constexpr std::size_t most_packed_neighbours = 36;

struct adjacency_pack_result {
  std::string error;   // empty on success
  typed_array stream;  // 1 x S uint32 from the array_factory
};

// stream = adjacency_pack(neighbours) on a V x 2 cell array (the caller
// checked its shape). Column 2 of each row must be a double row of 1 to 36
// numbers; column 1 is not read. A number whose value minus 1, truncated,
// does not fit a 32-bit word as a signed or unsigned value (NaN and Inf among
// them) makes the array invalid; the others are stored modulo 2^32, so 0
// becomes 4294967295. The count buffer comes from `memory`.
adjacency_pack_result pack_neighbours(const cell_source& neighbours, work_allocator& memory,
                                      array_factory& arrays);

}  // namespace marlin::ext
