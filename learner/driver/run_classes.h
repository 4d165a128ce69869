#ifndef MARLIN_DRIVER_RUN_CLASSES_H
#define MARLIN_DRIVER_RUN_CLASSES_H

#include <vector>

#include "driver/input_state.h"

namespace marlin {

// The classes of a multi-class run: those a saved machine lists, in its
// order, then the labels of the training set not among them, in order of
// first appearance.
std::vector<double> run_classes(const example_set& training_set);

// Under "multiclass": throws read_exception when the training set has
// fewer than two classes. Nothing otherwise.
void check_classes(const input_state& state);

}  // namespace marlin

#endif
