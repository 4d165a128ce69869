/*
 * Turns a parameter set into a machine ready to train. make_machine picks the binary solver, and
 * the two wrappers hand it on as a factory, to a machine over several classes or to a binary one.
 * The factories hold the parameter set by reference, so a cost or flag changed between trainings
 * reaches the solvers made afterwards.
 */
#include "driver/make_machine.h"

#include "driver/result_files.h"
#include "driver/run_classes.h"
#include "parameters/parameter_set.h"
#include "trainer/binary_machine.h"
#include "trainer/class_weights.h"
#include "trainer/svm_distribution.h"
#include "trainer/svm_multiclass.h"
#include "trainer/svm_nu_pattern.h"
#include "trainer/svm_nu_regression.h"
#include "trainer/svm_pattern.h"
#include "trainer/svm_regression.h"

namespace marlin {

std::unique_ptr<svm> make_machine(const parameter_set& p) {
  if (p.is_distribution) return std::make_unique<svm_distribution>();
  if (p.is_nu) {
    if (p.is_pattern) return std::make_unique<svm_nu_pattern>();
    return std::make_unique<svm_nu_regression>();
  }
  if (p.is_pattern) return std::make_unique<svm_pattern>();
  return std::make_unique<svm_regression>();
}

std::unique_ptr<trained_machine> make_trained_machine(parameter_set& p, bound_kernel& k,
                                                      const example_set& training_set) {
  // Side weights belong to the two-sided classifier alone; under "multiclass" the set goes on with
  // its class weights as they are.
  if (!p.class_weights.empty() && p.is_pattern && !p.is_multiclass) weigh_binary_sides(p);
  if (p.is_multiclass) {
    // The pairs' weights are no result of the run: they write none.
    const machine_factory pairs = [&p] { return make_machine(p); };
    // The class list is built here, once: targets changed in the training set later do not alter
    // it.
    return std::make_unique<svm_multiclass>(k, p, run_classes(training_set), pairs);
  }
  // Every training of the run writes its weights, as "wtest.dat".
  const machine_factory machines = [&p] {
    std::unique_ptr<svm> machine = make_machine(p);
    machine->write_weights_with(write_weight_file);
    return machine;
  };
  return std::make_unique<binary_machine>(k, p.kernel_cache, p, machines);
}

std::unique_ptr<trained_machine> make_unrecorded_machine(parameter_set& p, bound_kernel& k,
                                                         const std::vector<double>& classes) {
  const machine_factory machines = [&p] { return make_machine(p); };
  if (p.is_multiclass) return std::make_unique<svm_multiclass>(k, p, classes, machines);
  // Multi-class sets have already returned, so only the pattern flag is left to test.
  if (!p.class_weights.empty() && p.is_pattern) weigh_binary_sides(p);
  return std::make_unique<binary_machine>(k, p.kernel_cache, p, machines);
}

}  // namespace marlin
