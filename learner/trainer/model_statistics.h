#ifndef MARLIN_TRAINER_MODEL_STATISTICS_H
#define MARLIN_TRAINER_MODEL_STATISTICS_H

#include <vector>

#include "trainer/decomposition_state.h"
#include "trainer/svm_model.h"
#include "trainer/training_statistics.h"

namespace marlin {

class variable_blocks;

// Everything the statistics block of a trained model reports, over its
// training set: the state gives the multipliers' box, the sums sum_i and
// the precision reached; the predictions' sums are taken in `blocks`.
// sides[i] is the side variable i is on (+1 or -1), read only under the
// leave-one-out estimate.
training_statistics compute_statistics(const svm_model& model, const decomposition_state& state,
                                       const variable_blocks& blocks,
                                       const std::vector<int>& sides);

// The largest K(k,k) - K(l,k) over the first n examples: the loo radius bound.
double loo_radius2(const svm_model& model, int n);

}  // namespace marlin

#endif
