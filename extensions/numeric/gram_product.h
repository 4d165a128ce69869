#pragma once
// gram_product core: the Gram matrix X' X of a column-major double matrix.
// No host types.

#include <cstddef>

namespace marlin::ext {

namespace gram_product_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* bad_input = "Invalid input argument.";
}  // namespace gram_product_message

// g (n x n, column-major) = x' x for the m x n column-major x:
//   g[i][j] = g[j][i] = sum_{k=0}^{m-1} x[k][i] * x[k][j]   (i <= j),
// each sum starting at 0.0 and running over k in ascending order, so g is
// exactly symmetric and equals the plain triple loop bit for bit. For n up
// to 5 all sums are kept during one pass over the rows; wider matrices are
// summed in blocks of rows and columns (the same sums, kept in g between
// row blocks). m = 0 gives zeros.
void gram_matrix(std::size_t m, std::size_t n, const double* x, double* g) noexcept;

}  // namespace marlin::ext
