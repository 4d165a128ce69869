#ifndef MARLIN_DRIVER_SEARCH_GAMMA_H
#define MARLIN_DRIVER_SEARCH_GAMMA_H

#include <string>
#include <vector>

#include "driver/input_state.h"

namespace marlin {

// The gamma of a kernel that has a "gamma" line (radial, anova), or null.
double* kernel_gamma(kernel& k);

// Under "search_gamma": throws read_exception when the run has no
// cross-validation, a search for C other than 'm' (or none), or a kernel
// without a gamma line. Nothing otherwise.
void check_gamma_search(const input_state& state);

// The candidates of a multiplicative search: from `first`, times `factor`,
// up to `last`; at most search_candidate_limit of them.
std::vector<double> grid_candidates(double first, double last, double factor);

// Cross-validated results of every (C, gamma) pair, C major.
struct grid_points {
  std::vector<double> Cs, gammas;
  std::vector<double> criterion;  // what the search minimises (search_criterion)
  std::vector<double> shown;      // the accuracy (classification) or the loss
  // The point of least criterion, the first in C-major order on a tie: the
  // smaller C, then the smaller gamma.
  int best() const;
};

// The grid: every C candidate with every gamma candidate, each judged by
// the cross-validation of the parameters on a scaled copy of the training
// set in its order, on a kernel of its own; the points side by side on the
// run's threads, with the results of one thread. Prints the table and the chosen pair, writes
// "grid.dat" (and "grid.png" where gnuplot is installed), then leaves the
// chosen C in the parameters and gamma in the run's kernel, with the search
// for C and the cross-validation turned off, so that the run goes on to
// train its final machine with them. Returns the result files it could not
// write.
int search_C_and_gamma(input_state& state);

}  // namespace marlin

#endif
