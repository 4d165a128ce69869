/*
 * Settles which classes a multi-class run has and in what order, and rejects a training set that
 * offers too few of them.
 */
#include "driver/run_classes.h"

#include <string>

#include "common/exceptions.h"
#include "examples/parse_number.h"
#include "trainer/svm_multiclass.h"

namespace marlin {

std::vector<double> run_classes(const example_set& training_set) {
  std::vector<double> classes = training_set.classes().labels;
  for (const double label : class_order(training_set))
    if (class_of(classes, label) < 0) classes.push_back(label);
  return classes;
}

void check_classes(const input_state& state) {
  if (!state.parameters || !state.parameters->is_multiclass || !state.training_set) return;
  const example_set& set = *state.training_set;
  const std::vector<double> classes = class_order(set);
  // Counts the labels in the set itself; classes listed by a saved machine do not help.
  if (classes.size() >= 2 && set.has_y()) return;
  const std::string found = !set.has_y() || classes.empty()
                                ? std::string("no targets")
                                : "only the class " + exact_text(classes[0]);
  throw read_exception(keep_message(
      "multiclass needs at least two classes in the training set, but it has ", found.c_str()));
}

}  // namespace marlin
