#ifndef MARLIN_TRAINER_SVM_H
#define MARLIN_TRAINER_SVM_H

#include <functional>
#include <utility>
#include <vector>

#include "examples/example_set.h"
#include "trainer/decomposition_solver.h"
#include "trainer/svm_model.h"
#include "trainer/svm_result.h"

namespace marlin {

struct parameter_set;

// Writes what a training leaves in its set as the run's weights file;
// false when it could not.
using weight_writer = std::function<bool(const example_set&)>;

// What the last training reports besides its statistics.
struct training_outcome {
  int iterations = 0;     // optimizer iterations
  double target = 0;      // the dual objective W reached
};

// Base of every learning machine: the decomposition solver, bound to a
// kernel and parameters, and the svm_model that training leaves (the set's
// multipliers and b), which predicts and tests. Every machine derives
// through machine_scans (machine_scans.h), which provides the formulas and
// the scans over the variables from its own non-virtual formulas.
class svm : public decomposition_solver {
 public:
  svm();
  ~svm() override;

  // Extra statistics lines of a machine; none here.
  virtual void print_special_statistics();
  // Binds kernel (already init'ed on the training set) and parameters,
  // which the machine only reads and which must outlive it; must precede
  // every train. The console detail is the parameters' verbosity.
  virtual void init(bound_kernel* k, const parameter_set& p);
  // Writes the multipliers into the set and sets its bias b.
  virtual void compute_bias();
  // Computes and prints the statistics of the trained set.
  virtual svm_result print_statistics();

  // Binds the training set as train does, without training: the state's
  // variables become the set's multipliers and targets, all of them active.
  void bind_set(example_set* training_examples);
  // Trains on the set; on return the set carries the multipliers and b.
  // Prints the statistics and hands the trained set to the weight writer.
  svm_result train(example_set* training_examples);

  // The trained machine (svm_model.h) and its operations.
  svm_model& model() { return trained; }
  const svm_model& model() const { return trained; }
  double predict(svm_example x) { return trained.predict(x); }
  double predict(int i) { return trained.predict(i); }
  double prediction_from_sum(double s) const { return trained.prediction_from_sum(s); }
  // The model's predictions, traced at the machine's verbosity.
  void predict(example_set* to_predict);
  double loss(double prediction, double target) const { return trained.loss(prediction, target); }
  svm_result test(example_set* test_examples) { return trained.test(test_examples); }
  // Mean K(i,i) over the active examples.
  double avg_norm2();

  // The costs of the last run, for the runs that follow to start from:
  // those in effect less the class weights, which every run applies anew.
  const cost_settings& costs_in_effect() const { return costs_to_hand_on; }
  // Iterations and dual objective of the last run (zero before one).
  const training_outcome& outcome_of_run() const { return last_run; }
  // How many weight files this machine could not write since it was made
  // (each also warned about on the console).
  int unwritten_files() const { return unwritten_weight_files; }
  // What writes the weights of each training, right after its statistics;
  // false when it could not. None by default: a machine that is one part of
  // a larger one writes none, its weights not being the result of the run.
  void write_weights_with(weight_writer w) { writes_weights = std::move(w); }

 protected:
  // The side of every training variable (alpha_sign) when the statistics
  // need them, for the leave-one-out estimate; else none.
  std::vector<int> sides_for_statistics();

  // Cpos and Cneg from the costs in effect.
  void set_costs();
  // The cost factor in effect becomes C, the bounds with it.
  void set_cost_factor(double C);
  // C from the kernel diagonal when the parameters give none, the class
  // shares under balance_cost.
  void derive_costs();
  // The side weights of the parameters on L+ and L-.
  void weigh_sides();

  training_outcome last_run;  // iterations and W of the last run

 private:
  svm_model trained;
  cost_settings costs_to_hand_on;
  int unwritten_weight_files = 0;
  weight_writer writes_weights;
};

}  // namespace marlin

#endif
