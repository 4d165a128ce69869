/*
 * Weighs the size the run's sets would have once standardised against what they store now. The
 * forecast itself comes from size_once_standardised; the code here decides when it applies and
 * words the refusal.
 */
#include "driver/standardisation_bound.h"

#include <vector>

#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {

standardised_size run_standardised_size(const input_state& state) {
  const parameter_set& p = *state.parameters;
  // The empty size has no values, so a run that does not standardise passes the first test of
  // standardisation_problem.
  if (p.scale != 1 || p.scale_magnitude || !state.training_set) return {};
  std::vector<const example_set*> tests;
  for (const auto& set : state.test_sets) tests.push_back(set.get());
  return size_once_standardised(*state.training_set, tests);
}

std::string standardised_text(const standardised_size& size) {
  // Each stored value takes an index beside its double.
  const long long megabytes = size.values * static_cast<long long>(sizeof(svm_attribute)) >> 20;
  return std::to_string(size.values) + " values (" + std::to_string(megabytes) + " MB) over " +
         std::to_string(size.positions) + " positions";
}

std::string standardisation_problem(const input_state& state) {
  const standardised_size size = run_standardised_size(state);
  if (size.values <= standardised_values_bound) return {};
  // Both bounds must be passed to refuse: 100 million values from 30 million stored go ahead (100
  // <= 120), from 20 million they do not (100 > 80).
  if (size.values <= standardised_growth_bound * size.stored) return {};
  return "*** ERROR: standardising would make the sets dense: " + standardised_text(size) +
         " in place of " + std::to_string(size.stored) +
         " stored values; \"no_scale\" trains on the values as given, \"scale_magnitude\" "
         "scales them and keeps the zeros, exiting.";
}

}  // namespace marlin
