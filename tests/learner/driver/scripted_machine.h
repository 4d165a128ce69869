#ifndef MARLIN_TESTS_LEARNER_DRIVER_SCRIPTED_MACHINE_H
#define MARLIN_TESTS_LEARNER_DRIVER_SCRIPTED_MACHINE_H

#include "trainer/trained_machine.h"

namespace marlin {

namespace marlin_testing {

// A trained_machine whose training and test a test writes; binding,
// predicting and reporting do nothing.
class scripted_machine : public trained_machine {
 public:
  void bind(example_set&) override {}
  void print_test(const example_set&, const svm_result&) const override {}
  void predict(example_set&) override {}
  bool classifies() const override { return true; }
  void set_verbosity(int) override {}
  int unwritten_files() const override { return 0; }
};

}  // namespace marlin_testing

}  // namespace marlin

#endif
