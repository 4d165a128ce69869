/*
 * Averages the weight vectors of the folds and writes one numbered file per fold plus one for the
 * mean; a failed file is counted and the rest are still tried.
 */
#include "driver/fold_weights.h"

#include <cstddef>

#include "driver/result_files.h"

namespace marlin {

std::vector<double> mean_weights(const std::vector<std::vector<double>>& weights) {
  // The first vector sets the length; entries a shorter vector lacks add nothing, yet it still
  // counts in the divisor.
  std::vector<double> mean(weights.empty() ? 0 : weights.front().size(), 0.0);
  for (const std::vector<double>& w : weights)
    for (std::size_t d = 0; d < mean.size() && d < w.size(); ++d) mean[d] += w[d];
  for (double& m : mean) m /= static_cast<double>(weights.size());
  return mean;
}

int write_fold_weights(const std::vector<std::vector<double>>& weights, int first) {
  int unwritten = 0;
  for (std::size_t k = 0; k < weights.size(); ++k) {
    const std::string name = "wtest.fold" + std::to_string(first + static_cast<int>(k)) + ".dat";
    if (!write_weights(name, weights[k])) ++unwritten;
  }
  if (!weights.empty() && !write_weights("wtest.mean.dat", mean_weights(weights))) ++unwritten;
  return unwritten;
}

}  // namespace marlin
