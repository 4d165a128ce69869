#include "driver/experiment_runner.h"

#include <iostream>
#include <vector>

#include "common/result_file.h"
#include "driver/multiclass_runner.h"
#include "driver/parallel_steps.h"
#include "driver/search_for_C.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "parameters/parameter_set.h"
#include "trainer/svm.h"
#include "trainer/svm_pattern.h"
#include "trainer/svm_regression.h"
#include "common/console.h"
#include "trainer/svm_distribution.h"
#include "trainer/svm_nu_pattern.h"
#include "trainer/svm_nu_regression.h"

namespace marlin {

namespace {

const char* const separator = "----------------------------------------";

// The figures of a test, under the labels of the training statistics. A
// rate whose denominator is zero is printed as the console prints 0/0.
void print_test_report(const svm_result& r, int examples, bool classifier) {
  console() << "Test examples : " << examples << std::endl;
  if (examples == 0) return;
  console() << "Average loss  : " << r.loss << std::endl;
  if (classifier) {
    console() << "Accuracy  : " << r.accuracy << std::endl;
    console() << "Precision : " << r.precision << std::endl;
    console() << "Recall    : " << r.recall << std::endl;
  } else {
    console() << "Mean absolute error : " << r.MAE << std::endl;
    console() << "Mean squared error  : " << r.MSE << std::endl;
  }
}

// Returns the number of ".pred" files that could not be written.
int run_tests(input_state& state, svm& machine, bool report) {
  int unwritten = 0;
  const parameter_set& p = *state.parameters;
  example_set& training_set = *state.training_set;
  machine.set_verbosity(p.verbosity);
  console() << separator << std::endl;
  console() << "Starting tests" << std::endl;
  for (const std::unique_ptr<example_set>& set : state.test_sets) {
    if (p.scale == 1) {
      set->scale_like(training_set.get_exp(), training_set.get_var(), training_set.dim());
    }
    if (set->has_y()) {
      console() << "Testing examples from file " << set->get_filename() << std::endl;
      const svm_result r = machine.test(set.get(), 1);
      if (report) print_test_report(r, set->size(), p.is_pattern != 0);
    } else {
      console() << "Predicting examples from file " << set->get_filename() << std::endl;
      machine.predict(set.get());
      if (!write_predictions(set->get_filename() + ".pred", *set)) ++unwritten;
    }
  }
  return unwritten;
}

// The runner's and the workers' trainings: bind, train handing the costs
// derived on to the parameter set, test.
void bind_training(bound_kernel& k, int cache_mb, svm& machine, const parameter_set& p,
                   int verbosity, example_set& training) {
  k.init(cache_mb, &training);
  machine.init(&k, p);
  machine.set_verbosity(verbosity);
}

svm_result train_keeping_costs(svm& machine, parameter_set& p, example_set& training) {
  const svm_result result = machine.train(&training);
  const cost_settings& costs = machine.costs_in_effect();
  p.C = costs.C;
  p.Lpos = costs.Lpos;
  p.Lneg = costs.Lneg;
  return result;
}

// Trains steps beside the runner: a copy of its kernel with a share of
// the budget, a machine of the same kind and a copy of the parameters.
class runner_worker : public fold_worker {
 public:
  runner_worker(const parameter_set& p, const kernel& k, std::unique_ptr<svm> machine, int cache_mb,
                int verbosity)
      : parameters_(p),
        kernel_(k.clone()),
        machine_(std::move(machine)),
        cache_mb_(cache_mb),
        verbosity_(verbosity) {}

  // Every step on a kernel bound for the first time: a kernel bound again
  // begins a memo of the values across its bindings, and for a worker that
  // costs more than it saves, the memo's half of the share being taken
  // from the rows (10-fold CV of 5k on 5 workers: 426M values computed
  // with it, 363M without).
  void setup(example_set& training) override {
    bound_ = std::make_unique<bound_kernel>(*kernel_);
    bind_training(*bound_, cache_mb_, *machine_, parameters_, verbosity_, training);
  }
  svm_result train(example_set& training) override {
    return train_keeping_costs(*machine_, parameters_, training);
  }
  svm_result test(example_set& testing) override { return machine_->test(&testing, 0); }
  parameter_set& parameters() override { return parameters_; }
  int unwritten_files() const override { return machine_->unwritten_files(); }

 private:
  parameter_set parameters_;
  std::unique_ptr<kernel> kernel_;
  std::unique_ptr<bound_kernel> bound_;
  std::unique_ptr<svm> machine_;
  int cache_mb_;
  int verbosity_;
};

}  // namespace

std::unique_ptr<svm> make_machine(const parameter_set& p) {
  if (p.is_distribution) return std::make_unique<svm_distribution>();
  if (p.is_nu) {
    if (p.is_pattern) return std::make_unique<svm_nu_pattern>();
    return std::make_unique<svm_nu_regression>();
  }
  if (p.is_pattern) return std::make_unique<svm_pattern>();
  return std::make_unique<svm_regression>();
}

bool save_machine(example_set& training_set, const parameter_set& p) {
  const std::string name = training_set.get_filename() + ".svm";
  if (p.verbosity > 1) console() << "Saving trained SVM to " << name << std::endl;
  return write_example_file(name, training_set, 16, false);
}

bool write_example_file(const std::string& name, example_set& set, int precision, bool heading) {
  result_file file(name);
  std::ostream& out = file.stream();
  if (file.is_open()) {
    out.precision(precision);
    if (heading) out << "@examples" << std::endl;
    out << set;
  }
  if (!file.commit()) {
    console() << "*** ERROR: Could not write file \"" << name << "\"" << std::endl;
    return false;
  }
  return true;
}

bool write_predictions(const std::string& name, example_set& predicted) {
  const double* exp = predicted.get_exp();
  const double* var = predicted.get_var();
  if (exp != nullptr && var != nullptr) {
    const int dim = predicted.dim();
    std::vector<double> attribute_exp(exp, exp + dim + 1);
    std::vector<double> attribute_var(var, var + dim + 1);
    attribute_exp[dim] = 0;
    attribute_var[dim] = 0;
    predicted.set_scaling(attribute_exp.data(), attribute_var.data());
  }
  return write_example_file(name, predicted, 6, true);
}

experiment_runner::experiment_runner(input_state& state, svm& machine)
    : state_(state), machine_(machine), kernel_(*state.the_kernel, state.pool) {}

svm_result experiment_runner::run_training(const training_settings& settings) {
  verbosity_ = settings.verbosity;
  if (settings.folds > 0)
    return cross_validate(*state_.training_set, *state_.parameters, settings, *this);
  setup(*state_.training_set);
  return train(*state_.training_set);
}

void experiment_runner::setup(example_set& training) {
  bind_training(kernel_, state_.parameters->kernel_cache, machine_, *state_.parameters, verbosity_,
                training);
}

svm_result experiment_runner::train(example_set& training) {
  return train_keeping_costs(machine_, *state_.parameters, training);
}

svm_result experiment_runner::test(example_set& testing) { return machine_.test(&testing, 0); }

thread_pool* experiment_runner::pool_for_steps() { return kernel_.cache().pool(); }

std::unique_ptr<fold_worker> experiment_runner::make_worker(int cache_mb) {
  std::unique_ptr<svm> machine = make_machine(*state_.parameters);
  if (!machine) return nullptr;
  return std::make_unique<runner_worker>(*state_.parameters, *state_.the_kernel, std::move(machine),
                                         cache_mb, verbosity_);
}

void experiment_runner::adopt_step(const parameter_set& after, int unwritten) {
  parameter_set& p = *state_.parameters;
  p.C = after.C;
  p.Lpos = after.Lpos;
  p.Lneg = after.Lneg;
  unwritten_by_workers_ += unwritten;
}

int run_experiment(input_state& state, bool report) {
  parameter_set& p = *state.parameters;
  example_set& training_set = *state.training_set;
  if (p.is_multiclass) return run_multiclass_experiment(state, report);

  std::unique_ptr<svm> machine = make_machine(p);
  if (!machine) return 1;
  // Settings that leave nothing to evaluate end the run before any training.
  const std::string problem = cross_validation_problem(p, training_set.size());
  if (!problem.empty()) {
    console() << problem << std::endl;
    return 1;
  }

  if (p.scale == 1) training_set.scale(p.scale_y);

  experiment_runner runner(state, *machine);
  // The folds of the last training: the search for C ends with one on the
  // whole set.
  int folds = p.cross_validation;
  if (p.search_C == 'n') {
    runner.run_training(settings_as_read(p));
  } else {
    search_for_C(p, training_set, [&runner, &p](int verbosity) {
      return runner.run_training({p.cross_validation, verbosity});
    });
    console() << "re-training without CV and C = " << p.C << std::endl;
    folds = 0;
    runner.run_training({0, p.verbosity - 1});
  }

  int unwritten = 0;
  if (folds == 0 && !save_machine(training_set, p)) ++unwritten;
  if (folds > 0 && !state.test_sets.empty()) {
    console() << "Re-training SVM on whole example set for testing" << std::endl;
    runner.run_training({0, p.verbosity});
  }
  if (!state.test_sets.empty()) unwritten += run_tests(state, *machine, report);
  unwritten += machine->unwritten_files() + runner.unwritten_by_workers();

  state.the_kernel.reset();
  machine.reset();
  return end_of_run(unwritten, p);
}

int end_of_run(int unwritten, const parameter_set& p) {
  // A run that lost a result must not look like a complete one to a script.
  if (unwritten > 0) {
    console() << "*** ERROR: " << unwritten << " result file(s) could not be written, "
              << "the results of this run are incomplete." << std::endl;
    return results_unwritten_status;
  }
  if (p.verbosity > 1) console() << "marlin ended successfully." << std::endl;
  return 0;
}

}  // namespace marlin
