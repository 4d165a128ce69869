#ifndef MARLIN_DRIVER_PROBABILITY_MODEL_H
#define MARLIN_DRIVER_PROBABILITY_MODEL_H

#include <vector>

#include "driver/input_state.h"

namespace marlin {

// Folds of the inner cross-validation that the probability model is
// fitted to.
constexpr int probability_folds = 5;

// Fits the probability model of the run ("probability") to the decision
// values of a 5-fold cross-validation of the scaled training set, whose
// folds come from the program's random sequence, and leaves it in the
// training set's probability(): Platt's sigmoid (two classes), one per
// pair of classes ("multiclass"), or the Laplace scale of the residuals
// (regression). Prints it at verbosity above 1. Nothing for distribution
// estimation, which is warned about.
void fit_probability_model(input_state& state);

// Whether `model` is a probability model for the run's machine: two
// numbers (two classes), two per pair of `classes` classes, or one
// (regression).
bool fits_machine(const std::vector<double>& model, const parameter_set& p, int classes);

}  // namespace marlin

#endif
