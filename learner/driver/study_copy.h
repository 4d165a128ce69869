#ifndef MARLIN_DRIVER_STUDY_COPY_H
#define MARLIN_DRIVER_STUDY_COPY_H

#include <memory>

namespace marlin {

class example_set;

// Copies of examples first .. last - 1 of a set, and of all the others, in
// their order: attributes, targets and groups, no multipliers, the set's
// file name and classes; not scaled.
std::unique_ptr<example_set> copy_between(const example_set& set, int first, int last);
std::unique_ptr<example_set> copy_without(const example_set& set, int first, int last);

}  // namespace marlin

#endif
