#ifndef MARLIN_TRAINER_BINARY_MACHINE_H
#define MARLIN_TRAINER_BINARY_MACHINE_H

#include <memory>

#include "trainer/trained_machine.h"

namespace marlin {

class bound_kernel;

// A classifier or regression machine (svm) as a trained_machine: bound to
// its kernel with a budget of cache_mb megabytes, training with the
// parameter set, into which every training hands the costs it derived (C
// when the parameter is not positive, the class shares under
// balance_cost), so that every later training starts from them.
class binary_machine : public trained_machine {
 public:
  binary_machine(bound_kernel& k, int cache_mb, parameter_set& parameters, machine_factory make);
  ~binary_machine() override;

  void bind(example_set& training) override;
  svm_result train(example_set& training) override;
  svm_result test(example_set& testing) override;
  void print_test(const example_set& tested, const svm_result& r) const override;
  void predict(example_set& set) override;
  scored_examples score(const example_set& testing) override;
  std::vector<std::vector<double>> decision_values(const example_set& set) override;
  bool classifies() const override;
  void set_verbosity(int verbosity) override;
  int unwritten_files() const override;
  thread_pool* steps_pool() const override;
  std::unique_ptr<trained_machine> make_worker(parameter_set& parameters, int cache_mb) override;

  svm& machine() { return *machine_; }

 private:
  // A worker's machine: on a kernel of its own, bound afresh for every
  // binding.
  binary_machine(std::unique_ptr<bound_kernel> own, int cache_mb, parameter_set& parameters,
                 machine_factory make);

  std::unique_ptr<bound_kernel> own_kernel_;
  bound_kernel* kernel_;
  int cache_mb_;
  parameter_set& parameters_;
  machine_factory make_;
  std::unique_ptr<svm> machine_;
  int verbosity_ = 0;
};

}  // namespace marlin

#endif
