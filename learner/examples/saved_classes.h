#ifndef MARLIN_EXAMPLES_SAVED_CLASSES_H
#define MARLIN_EXAMPLES_SAVED_CLASSES_H

#include <vector>

namespace marlin {

// One pair machine of a multi-class machine as a ".svm" file holds it: the
// labels of its two classes (the first one is its class +1), its bias and
// the multipliers of the examples of those two classes, in set order.
struct saved_pair {
  double first = 0;
  double second = 0;
  double b = 0;
  std::vector<double> alphas;
};

// A trained multi-class machine carried by its training set: the classes
// in their order and one entry per pair. Empty for every other set.
struct saved_classes {
  std::vector<double> labels;
  std::vector<saved_pair> pairs;
  bool empty() const { return labels.empty() && pairs.empty(); }
};

}  // namespace marlin

#endif
