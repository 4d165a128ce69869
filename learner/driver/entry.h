#ifndef MARLIN_DRIVER_ENTRY_H
#define MARLIN_DRIVER_ENTRY_H

#include <iosfwd>
#include <string>

#include "driver/input_state.h"

// The whole program: command line, reading, defaults, experiment. Returns
// the exit status.
int marlin_main(int argc, char** argv);

// Example sets may have any dimension up to free_dimension; above it, at
// most values_per_position times the number of attribute values the set
// stores (every larger one is refused as a reading error), so that memory
// stays proportional to the data given.
constexpr int free_dimension = 1 << 20;
constexpr long long values_per_position = 4;

// The usage text (15 lines).
void print_usage();

// Reads one input stream to its end into `state`, section by section. The
// input name becomes the file name of every example set read from it.
// Throws the reading exceptions; whatever was created stays in `state`.
void read_input(std::istream& in, const std::string& name, input_state& state);

// The steps after reading: returns 1 when there is no training set of at
// least two examples, else fills in default parameters and kernel and
// returns 0.
int complete_input(input_state& state);

#endif
