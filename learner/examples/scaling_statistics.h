#ifndef MARLIN_EXAMPLES_SCALING_STATISTICS_H
#define MARLIN_EXAMPLES_SCALING_STATISTICS_H

#include <vector>

namespace marlin {

// A position's scaling: a value v is stored as (v - exp) / var.
struct position_scaling {
  int position;
  double exp;
  double var;
};

// The scaling of a set, held for the positions that some example uses
// alone, so that a wide and sparse set costs what it stores. Every other
// position has exp = var = 0. Shared, never changed, by the training set
// and the sets scaled like it (test sets, folds).
class scaling_statistics {
 public:
  // Ascending positions.
  std::vector<position_scaling> positions;
  double target_exp = 0;
  double target_var = 0;
  // Whether exp may be other than 0: then a missing value scales to
  // something other than 0 and the examples become dense.
  bool centred = true;

  // Statistics of one dense array of d + 1 entries (entry d the target):
  // the positions where either entry is not 0.
  static scaling_statistics from_dense(const double* exp, const double* var, int d);
  // The entry of position p, or null when p has none.
  const position_scaling* find(int p) const;
  double exp_at(int p) const;
  double var_at(int p) const;
};

class example_set;

// The standardisation of a set: per position the mean and the standard
// deviation (0 for a set of one example); the target's too when scale_y.
scaling_statistics standard_statistics(const example_set& set, int scale_y);
// Per position exp 0 and var the largest magnitude; the target as above.
scaling_statistics magnitude_statistics(const example_set& set, int scale_y);

// How far standardising like `training` would make the sets dense: every
// example over every position that varies in the training set.
struct standardised_size {
  long long values = 0;  // the values the sets would then store
  long long stored = 0;  // the values they store now
  int positions = 0;
};
standardised_size size_once_standardised(const example_set& training,
                                         const std::vector<const example_set*>& others);

}  // namespace marlin

#endif
