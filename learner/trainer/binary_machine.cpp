#include "trainer/binary_machine.h"

#include <iostream>

#include "common/console.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/svm.h"
#include "trainer/worker_kernel.h"

namespace marlin {

binary_machine::binary_machine(bound_kernel& k, int cache_mb, parameter_set& parameters,
                               machine_factory make)
    : kernel_(&k),
      cache_mb_(cache_mb),
      parameters_(parameters),
      make_(std::move(make)),
      machine_(make_()) {}

binary_machine::binary_machine(std::unique_ptr<bound_kernel> own, int cache_mb,
                               parameter_set& parameters, machine_factory make)
    : binary_machine(*own, cache_mb, parameters, std::move(make)) {
  own_kernel_ = std::move(own);
}

binary_machine::~binary_machine() = default;

void binary_machine::bind(example_set& training) {
  // A worker binds a kernel bound for the first time: a kernel bound again
  // begins a memo of the values across its bindings, and for a worker that
  // costs more than it saves, the memo's half of the share being taken
  // from the rows (10-fold CV of 5k on 5 workers: 426M values computed
  // with it, 363M without).
  if (own_kernel_) {
    own_kernel_ = worker_kernel(own_kernel_->formula());
    kernel_ = own_kernel_.get();
  }
  kernel_->init(cache_mb_, &training);
  machine_->init(kernel_, parameters_);
  machine_->set_verbosity(verbosity_);
}

svm_result binary_machine::train(example_set& training) {
  const svm_result result = machine_->train(&training);
  const cost_settings& costs = machine_->costs_in_effect();
  parameters_.C = costs.C;
  parameters_.Lpos = costs.Lpos;
  parameters_.Lneg = costs.Lneg;
  last_statistics_ = result;
  return result;
}

svm_result binary_machine::test(example_set& testing) { return machine_->test(&testing); }

// The figures under the labels of the training statistics. A rate whose
// denominator is zero is printed as the console prints 0/0.
void binary_machine::print_test(const example_set& tested, const svm_result& r) const {
  console() << "Test examples : " << tested.size() << std::endl;
  if (tested.size() == 0) return;
  console() << "Average loss  : " << r.loss << std::endl;
  if (classifies()) {
    console() << "Accuracy  : " << r.accuracy << std::endl;
    console() << "Precision : " << r.precision << std::endl;
    console() << "Recall    : " << r.recall << std::endl;
  } else {
    console() << "Mean absolute error : " << r.MAE << std::endl;
    console() << "Mean squared error  : " << r.MSE << std::endl;
  }
}

void binary_machine::predict(example_set& set) { machine_->predict(&set); }

scored_examples binary_machine::score(const example_set& testing) {
  scored_examples s;
  const example_set& training = machine_->model().training_set();
  for (int k = 0; k < testing.size(); ++k) {
    s.decisions.push_back(machine_->predict(testing.get_example(k)));
    s.targets.push_back(training.unscale_y(testing.get_y(k)));
  }
  return s;
}

std::vector<std::vector<double>> binary_machine::decision_values(const example_set& set) {
  std::vector<std::vector<double>> values;
  for (int e = 0; e < set.size(); ++e) values.push_back({machine_->predict(set.get_example(e))});
  return values;
}

bool binary_machine::classifies() const { return parameters_.is_pattern != 0; }

void binary_machine::set_verbosity(int verbosity) {
  verbosity_ = verbosity;
  machine_->set_verbosity(verbosity);
}

int binary_machine::unwritten_files() const { return machine_->unwritten_files(); }

thread_pool* binary_machine::steps_pool() const { return kernel_->cache().pool(); }

std::unique_ptr<trained_machine> binary_machine::make_worker(parameter_set& parameters,
                                                             int cache_mb) {
  std::unique_ptr<binary_machine> worker(
      new binary_machine(worker_kernel(kernel_->formula()), cache_mb, parameters, make_));
  if (!worker->machine_) return nullptr;
  worker->set_verbosity(verbosity_);
  return worker;
}

}  // namespace marlin
