#pragma once
// rank_concordance core: along one dimension of a numeric array, the signs
// of all pairwise differences of each fibre (the terms of Kendall's tau).
// No host types.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/typed_array.h"

namespace marlin::ext {

namespace rank_concordance_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* bad_dim_class = "Invalid dim argument dims/class.";
inline constexpr const char* bad_dim = "Bad dim argument.";
inline constexpr const char* bad_class = "Invalid input class.";
// Not among the function's documented messages: a host that cannot create
// the output would otherwise leave it unreported.
inline constexpr const char* no_output = "Error creating output argument.";
inline constexpr const char* no_output_data = "Invalid data pointer in output argument.";
}  // namespace rank_concordance_message

// P = trunc(0.5 * n * (n - 1)) formed in double precision.
std::size_t pair_count(std::size_t n) noexcept;

// dims with the extent along d replaced by pair_count of it.
std::vector<std::size_t> pair_sign_extents(const std::vector<std::size_t>& dims, std::size_t d);

// out (extents pair_sign_extents(dims, d), column-major) receives for every
// fibre along d, pair by pair in the order (0,1), (0,2), ..., (N-2,N-1),
// the sign of x_b - x_a formed in double: -1, +1, or the difference itself
// when it is zero or NaN (0.0 for a double or single difference whose bits
// are nan_bits, the host's NaN). cls must be numeric (double, single, 8- to
// 32-bit integers); the output may be empty (nothing is written).
void pair_signs(class_id cls, const void* data, const std::vector<std::size_t>& dims, std::size_t d,
                std::uint64_t nan_bits, double* out) noexcept;

}  // namespace marlin::ext
