/*
 * Manages the memory of the sub-problem and of the candidate list.
 */
#include "trainer/decomposition_state.h"

#include <cstddef>

namespace marlin {

void decomposition_state::allocate_subproblem(int n, int m) {
  const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 1;
  subproblem_storage& a = qp_arrays;
  a.c.assign(len, 0.0);
  a.A.assign(len, 0.0);
  a.l.assign(len, 0.0);
  a.u.assign(len, 0.0);
  a.H.assign(len * len, 0.0);
  a.b.assign(m > 0 ? m : 1, 0.0);
  // Pointers are taken only after every assign, since an assign may move its array.
  qp.c = a.c.data();
  qp.A = a.A.data();
  qp.l = a.l.data();
  qp.u = a.u.data();
  qp.H = a.H.data();
  qp.b = a.b.data();
}

void decomposition_state::free_subproblem() {
  qp_arrays = {};
  // Cleared with the arrays, so that none points into freed memory.
  qp.c = qp.H = qp.A = qp.b = qp.l = qp.u = nullptr;
}

void candidate_list::reserve(int n) {
  // The four arrays always grow together, so the size of one speaks for all.
  if (n <= static_cast<int>(index.size())) return;
  index.resize(n);
  gradient.resize(n);
  side.resize(n);
  kept.resize(n);
}

}  // namespace marlin
