#ifndef MARLIN_DRIVER_FOLD_WEIGHTS_H
#define MARLIN_DRIVER_FOLD_WEIGHTS_H

#include <string>
#include <vector>

namespace marlin {

// Writes the weights of every fold, weights[k] as "wtest.fold<first + k>.dat",
// and their mean as "wtest.mean.dat", each in the layout of "wtest.dat".
// Returns the number of files that could not be written.
int write_fold_weights(const std::vector<std::vector<double>>& weights, int first);

// The mean of the vectors, entry by entry, added in their order.
std::vector<double> mean_weights(const std::vector<std::vector<double>>& weights);

}  // namespace marlin

#endif
