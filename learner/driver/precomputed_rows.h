#ifndef MARLIN_DRIVER_PRECOMPUTED_ROWS_H
#define MARLIN_DRIVER_PRECOMPUTED_ROWS_H

#include <string>

namespace marlin {

class example_set;

// The checks of a set read as rows of a kernel matrix over n training
// examples. A training set (n its own size): every row's serial number a
// whole number of 1 ... n, each once. Every set: a value for each of the
// n training examples (a sparse row items 1 ... n, a dense one n + 1
// fields), every value finite. Empty when the rows pass, else the reading
// error, naming the set and the example.
std::string precomputed_problem(const example_set& set, int n, bool training);

// The largest relative asymmetry |K(i, j) - K(j, i)| / max(|K(i, j)|,
// |K(j, i)|) of a training set's matrix, and its place.
struct asymmetry {
  double largest = 0;
  int first = 0, second = 0;  // 1-based examples
};
asymmetry largest_asymmetry(const example_set& training);

// Asymmetries larger than this (relative) are reported.
constexpr double symmetry_tolerance = 1e-12;

}  // namespace marlin

#endif
