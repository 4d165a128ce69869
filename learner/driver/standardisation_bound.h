#ifndef MARLIN_DRIVER_STANDARDISATION_BOUND_H
#define MARLIN_DRIVER_STANDARDISATION_BOUND_H

#include <string>

#include "driver/input_state.h"
#include "examples/scaling_statistics.h"

namespace marlin {

// Standardising centres every position that varies in the training set,
// so every example of every set then stores a value there. A run whose sets
// would so hold more than this many values, and more than
// standardised_growth_bound times what they store, does not start: the
// allocation could only exhaust memory. Sets that fit keep the dense path.
constexpr long long standardised_values_bound = 1LL << 26;
constexpr long long standardised_growth_bound = 4;

// The size standardisation would give the run's sets (zero when the run
// does not standardise).
standardised_size run_standardised_size(const input_state& state);
// The error line a run ends with when standardising goes past the bound,
// else empty.
std::string standardisation_problem(const input_state& state);
// "N values (M MB) over P positions": a size as the check mode tells it.
std::string standardised_text(const standardised_size& size);

}  // namespace marlin

#endif
