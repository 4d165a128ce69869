#ifndef MARLIN_TRAINER_CLASS_WEIGHTS_H
#define MARLIN_TRAINER_CLASS_WEIGHTS_H

#include "parameters/parameter_set.h"

namespace marlin {

// The weight the "weight" lines give class `label`: the last line naming it,
// 1 when none does.
double weight_of_class(const parameter_set& p, double label);

// The side weights of a two-class machine whose class +1 is `first` and
// class -1 is `second`.
void weigh_sides(parameter_set& p, double first, double second);

// The side weights of a two-class run: a positive LABEL weighs class +1,
// any other class -1 (the last line of each side wins).
void weigh_binary_sides(parameter_set& p);

// Warns, from verbosity 1, of every "weight" label that no example of the
// training set has as its target.
void warn_absent_classes(const parameter_set& p, const example_set& training);

}  // namespace marlin

#endif
