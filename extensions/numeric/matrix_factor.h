#pragma once
// matrix_factor core: the full singular value decomposition X = U S V' of a
// real matrix by Householder bidiagonalisation and implicitly shifted QR
// steps on the bidiagonal matrix. No host types.

#include "common/work_allocator.h"

namespace marlin::ext {

namespace matrix_factor_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* bad_input = "Invalid input argument.";
inline constexpr const char* no_transpose = "Error allocating space for matrix transpose.";
}  // namespace matrix_factor_message

// QR steps allowed per singular value before factor_svd gives up.
inline constexpr int svd_step_budget = 30;
// factor_svd's result when its working vector cannot be allocated.
inline constexpr int svd_no_memory = -1;

// Singular value decomposition of the m x n column-major matrix a (m >= n >= 1):
// a = u * diag(q) * v' with u m x m and v n x n orthogonal, both column-major
// with leading dimensions m and n. The last m - n columns of u must be zero
// on entry. The values in q are not sorted and not necessarily in any order.
//
// eps is the relative tolerance of the splitting and convergence tests.
// Returns 0 on success, svd_no_memory when the working vector cannot be
// had from memory, or the index k of the singular value that did not
// converge within svd_step_budget QR steps (u, v and q then hold the state
// reached). Matrices whose largest magnitude lies outside [2^-480, 2^480]
// are factorised scaled by a power of two, so squares neither overflow nor
// underflow; q is scaled back, which is exact.
int factor_svd(int m, int n, double eps, const double* a, double* q, double* u, double* v,
               work_allocator& memory) noexcept;

struct matrix_factor_outcome {
  int result = 0;               // factor_svd's result
  const char* error = nullptr;  // matrix_factor_message::no_transpose, else null
};

// [U, S, V] = matrix_factor(X) on arrays: x is m x n (m, n >= 1), u m x m,
// s m x n and v n x n, all column-major and zero-filled on entry. For m < n
// the transpose is factorised (tolerance 1e-38) with the factors swapped;
// either way the singular values end on the diagonal of s.
matrix_factor_outcome factor_matrix(int m, int n, const double* x, double* u, double* s, double* v,
                                    work_allocator& memory) noexcept;

}  // namespace marlin::ext
