/*
 * Turns the "weight" lines of the parameters into the cost weights of a two-class machine's sides,
 * either for two given labels or by the sign of each label.
 */
#include "trainer/class_weights.h"

#include <iostream>

#include "common/console.h"

namespace marlin {

// The loop runs on after a match, which lets a later line override an earlier one. Labels must be
// equal exactly.
double weight_of_class(const parameter_set& p, double label) {
  double w = 1;
  for (const class_weight& c : p.class_weights)
    if (c.label == label) w = c.weight;
  return w;
}

void weigh_sides(parameter_set& p, double first, double second) {
  p.weight_pos = weight_of_class(p, first);
  p.weight_neg = weight_of_class(p, second);
}

// Both sides restart at 1, so weights from an earlier call do not linger. Label 0 falls to class
// -1; lines "1 2" and "3 5" leave weight_pos at 5.
void weigh_binary_sides(parameter_set& p) {
  p.weight_pos = p.weight_neg = 1;
  for (const class_weight& c : p.class_weights)
    (c.label > 0 ? p.weight_pos : p.weight_neg) = c.weight;
}

// The scan for a label stops at its first example; only an absent label costs a full pass.
void warn_absent_classes(const parameter_set& p, const example_set& training) {
  if (p.verbosity < 1) return;
  for (const class_weight& c : p.class_weights) {
    bool found = false;
    for (int i = 0; i < training.size() && !found; ++i) found = training.get_y(i) == c.label;
    if (!found)
      console() << "*** WARNING: no training example is of class " << c.label
                << ", its weight has no effect" << std::endl;
  }
}

}  // namespace marlin
