#ifndef MARLIN_TRAINER_QUADRATIC_PROBLEM_H
#define MARLIN_TRAINER_QUADRATIC_PROBLEM_H

namespace marlin {

// One sub-problem of the decomposition:
//   minimise 1/2 x'Hx + c'x  subject to  l <= x <= u,
//   sum_i A_i x_i = b[0]            (m >= 1)
//   sum_i x_i     = b[1]            (m == 2)
// The trainer allocates and frees every array; the solver only reads them.
struct quadratic_problem {
  int n = 0;              // number of variables
  int m = 1;              // number of equality constraints: 0, 1 or 2
  double* c = nullptr;    // n entries, linear term
  double* H = nullptr;    // n*n entries, row-major, symmetric: H[i][j] at i*n + j
  double* A = nullptr;    // n entries, each +1 or -1
  double* b = nullptr;    // m entries; the solver keeps whatever x gives instead
  double* l = nullptr;    // n lower bounds
  double* u = nullptr;    // n upper bounds (up to 1e20)
};

}  // namespace marlin

#endif
