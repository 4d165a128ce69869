/*
 * Builds new example sets from parts of another: a shell with its dimension, file name and class
 * labels, then the chosen examples in order, then one compress at the end.
 */
#include "driver/study_copy.h"

#include "examples/example_set.h"

namespace marlin {

namespace {

std::unique_ptr<example_set> empty_like(const example_set& set) {
  auto copy = std::make_unique<example_set>();
  copy->set_dim(set.dim());
  if (set.has_y()) copy->set_has_y();
  copy->set_filename(set.get_filename());
  copy->classes().labels = set.classes().labels;
  return copy;
}

void append(const example_set& from, int first, int last, example_set& to) {
  for (int i = first; i < last; ++i) {
    const svm_example e = from.get_example(i);
    to.add_example_sparse(e.length, e.att, e.y, 0.0);
    // The group goes to the example just added, whose index is the new size less one.
    if (from.has_groups()) to.set_group(to.size() - 1, e.group);
  }
}

}  // namespace

std::unique_ptr<example_set> copy_between(const example_set& set, int first, int last) {
  std::unique_ptr<example_set> copy = empty_like(set);
  append(set, first, last, *copy);
  copy->compress();
  return copy;
}

// Of 10 examples without 3 .. 5, it takes 0 to 2 and 6 to 9, so old example 6 becomes number 3.
std::unique_ptr<example_set> copy_without(const example_set& set, int first, int last) {
  std::unique_ptr<example_set> copy = empty_like(set);
  append(set, 0, first, *copy);
  append(set, last, set.size(), *copy);
  copy->compress();
  return copy;
}

}  // namespace marlin
