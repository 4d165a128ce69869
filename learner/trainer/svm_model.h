#ifndef MARLIN_TRAINER_SVM_MODEL_H
#define MARLIN_TRAINER_SVM_MODEL_H

#include <vector>

#include "examples/example_set.h"
#include "trainer/machine_binding.h"
#include "trainer/svm_result.h"

namespace marlin {

class variable_blocks;

// What a trained machine is: the training set, which carries the
// multipliers alpha_i and the bias b, the kernel values it predicts with
// and the loss settings, as the machine's binding points to them. The terms
// of a prediction are the examples 0 .. terms_total - 1 of the set whose
// multiplier is not 0; terms_total is the solver's count of active
// variables, which is the whole set once a training has ended.
class svm_model {
 public:
  // The model over what `binding` points to now and later; it and
  // terms_total must outlive the model.
  svm_model(const machine_binding& binding, const int& terms_total)
      : examples(binding.examples),
        kernel(binding.kernel),
        kernel_values(binding.kernel_values),
        parameters(binding.parameters),
        costs(binding.costs),
        terms_total(terms_total) {}
  svm_model(const svm_model&) = delete;
  svm_model& operator=(const svm_model&) = delete;

  // f(x) = b + sum_i alpha_i K(x_i, x), in unscaled target units.
  double predict(svm_example x);
  // predict of training example i.
  double predict(int i);
  // b + s mapped to target units, with the minimum prediction applied.
  double prediction_from_sum(double s) const;
  // Replaces every target of the set by its prediction.
  void predict(example_set* to_predict);
  // predict(i) for every training example, from the kernel's stored values,
  // the sums taken in the blocks given.
  std::vector<double> predict_training_set(const variable_blocks& blocks) const;
  // Loss of prediction p against target t under the loss parameters.
  double loss(double prediction, double target) const;
  // Evaluates a set with targets. Prints and writes nothing.
  svm_result test(example_set* test_examples);

  // The training set, the kernel's store and the run's settings.
  const example_set& training_set() const { return *examples; }
  kernel_cache& values() const { return *kernel_values; }
  const parameter_set& settings() const { return *parameters; }

 private:
  // The binding's fields, followed as the machine binds anew.
  example_set* const& examples;
  bound_kernel* const& kernel;
  kernel_cache* const& kernel_values;
  const parameter_set* const& parameters;
  const cost_settings& costs;
  const int& terms_total;
  std::vector<int> predict_terms;      // scratch of predict: the multipliers taken
  std::vector<double> predict_values;  // scratch of predict: their kernel values
};

}  // namespace marlin

#endif
