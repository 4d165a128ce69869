#ifndef MARLIN_TRAINER_PROBABILITY_FIT_H
#define MARLIN_TRAINER_PROBABILITY_FIT_H

#include <vector>

namespace marlin {

// P(y = +1 | f) = 1 / (1 + exp(A f + B)).
struct sigmoid {
  double A = 0;
  double B = 0;
  double probability(double f) const;
};

// The sigmoid of largest likelihood for decision values f and their classes
// (positive[i]: example i is of class +1), against the targets
// (N+ + 1) / (N+ + 2) and 1 / (N- + 2); Newton's method with a backtracking
// line search from A = 0, B = log((N- + 1) / (N+ + 1)).
sigmoid fit_sigmoid(const std::vector<double>& f, const std::vector<char>& positive);

// Class probabilities p from pair probabilities: r[i][j] (i != j) is the
// probability of class i against class j, r[j][i] = 1 - r[i][j]. p minimises
// sum_i sum_{j != i} (r[j][i] p_i - r[i][j] p_j)^2 subject to sum p = 1.
std::vector<double> couple_pairs(const std::vector<std::vector<double>>& r);

// The scale s of a Laplace distribution, density exp(-|z| / s) / (2 s),
// fitted to residuals z: the mean |z| over the residuals within 5 standard
// deviations (sqrt of the mean z^2) of zero.
double laplace_scale(const std::vector<double>& residuals);

}  // namespace marlin

#endif
