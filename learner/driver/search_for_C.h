#ifndef MARLIN_DRIVER_SEARCH_FOR_C_H
#define MARLIN_DRIVER_SEARCH_FOR_C_H

#include <functional>

#include "trainer/svm_result.h"

namespace marlin {

class example_set;
struct parameter_set;

// The value the search minimises:
//   1 - pred_accuracy  for a classifier judged on its own training set,
//   1 - accuracy       for a cross-validated classifier (1 - balanced
//                      accuracy or 1 - AUC as search_by asks),
//   loss               otherwise.
double search_criterion(const parameter_set& parameters, const svm_result& r);

// Golden-section steps after which the search gives up narrowing: the width
// is then below 1e-20 of the starting interval.
constexpr int golden_section_step_limit = 100;

// Candidates after which a step search ends, with a warning, even when the
// next C would still lie within Cmax.
constexpr int search_candidate_limit = 1000;

// What evaluates one candidate: trains on (or cross-validates) the
// training set with parameters.C, reporting at the given verbosity.
using candidate_training = std::function<svm_result(int verbosity)>;

// Searches C by parameters.search_C ('a' additive, 'm' multiplicative,
// 'g' golden section), evaluating every candidate with run_training at two
// levels of verbosity below the parameters'. The multipliers of one
// candidate, rescaled to the next C, start the next training. Leaves the
// chosen C in parameters.C (the one setting the search changes) and returns
// the statistics it reports (all zero when no candidate was tried).
svm_result search_for_C(parameter_set& parameters, example_set& training_set,
                        const candidate_training& run_training);

}  // namespace marlin

#endif
