#ifndef MARLIN_TRAINER_DECOMPOSITION_STATE_H
#define MARLIN_TRAINER_DECOMPOSITION_STATE_H

#include <utility>
#include <vector>

#include "trainer/quadratic_problem.h"

namespace marlin {

// The arrays of a quadratic_problem, owned: the record itself only points
// into them.
struct subproblem_storage {
  std::vector<double> c, H, A, b, l, u;
};

// The working-set candidates of one selection, in index order: sized to
// the largest active set seen and reused, so that no selection allocates.
struct candidate_list {
  std::vector<int> index;        // the variable
  std::vector<double> gradient;  // its nabla
  std::vector<int> side;         // its alpha_sign
  std::vector<int> kept;         // scratch of a selection in blocks: positions in the list
  int count = 0;

  // Room for n candidates; grows only when n exceeds what it had.
  void reserve(int n);
};

// What the decomposition works on while a machine trains. A plain record:
// the machines read and write it, and a test may stage one by hand.
//
// Sides: alpha_i > 0 is the positive side (bound Cneg, tolerance
// epsilon_neg), alpha_i < 0 the negative side (bound Cpos, epsilon_pos).
// Examples 0 .. examples_total - 1 are active; shrinking moves the others
// to the end of the training set.
struct decomposition_state {
  // The variables.
  double* all_alphas = nullptr;  // multipliers alpha_i, the training set's array
  double* all_ys = nullptr;      // targets y_i, the training set's array
  int examples_total = 0;        // number of active variables
  std::vector<double> sum;       // sum_i = sum_j alpha_j K(i, j), exact for active i
  std::vector<int> at_bound;     // consecutive iterations each variable sat at a bound
  double sum_alpha = 0;          // sum of alpha over the shrunk variables

  // The box and the loss.
  double is_zero = 0;       // a multiplier within this of a bound is at it
  double Cpos = 0;          // bound of the negative side: C Lpos, 1e20 under quadratic loss
  double Cneg = 0;          // bound of the positive side: C Lneg, 1e20 under quadratic loss
  double epsilon_pos = 0;   // loss insensitivity on the negative side, scaled targets
  double epsilon_neg = 0;   // loss insensitivity on the positive side, scaled targets
  double diagonal_pos = 0;  // 1 / (C Lpos) under quadratic loss of the negative side, else 0
  double diagonal_neg = 0;  // 1 / (C Lneg) under quadratic loss of the positive side, else 0
  int biased = 1;           // 1: a bias b and the constraint sum_i alpha_i = 0
  int is_pattern = 0;       // 1 for classification targets

  // Optimality.
  double lambda_eq = 0;            // estimate of the multiplier of the equality constraint
  double lambda_WS = 0;            // that multiplier as the last sub-problem gave it
  double convergence_epsilon = 0;  // KKT tolerance now; doubled when steps keep failing
  double feasible_epsilon = 0;     // a multiplier below it makes a working-set candidate
  int target_count = 0;            // consecutive optimizer steps that failed
  int shrink_const = 0;            // iterations at a bound before a variable is shrunk
  int to_shrink = 0;               // variables that reached shrink_const since the last shrink
  std::vector<std::pair<int, int>> shrink_swaps;  // exchanges of one shrink, for the cache

  // The working set and its sub-problem.
  int working_set_size = 0;         // members of the working set now
  std::vector<int> working_set;     // example index of each member
  std::vector<int> which_alpha;     // side of each member, +1 or -1
  std::vector<double> heap_values;  // selection values while a working set is chosen
  candidate_list candidates;        // the candidates of the selection under way
  std::vector<int> block_heap_index;     // scratch of a selection in blocks: the heaps
  std::vector<double> block_heap_values;  // of each block, their values
  std::vector<double> primal;       // the sub-problem's variables, |alpha| of the members
  quadratic_problem qp;             // the sub-problem; its arrays point into qp_arrays
  subproblem_storage qp_arrays;     // what qp points to

  // Room for sub-problems of up to n variables and m constraints, all 0.
  void allocate_subproblem(int n, int m);
  void free_subproblem();
};

}  // namespace marlin

#endif
