#ifndef MARLIN_TRAINER_SVM_H
#define MARLIN_TRAINER_SVM_H

#include <vector>

#include "examples/example_set.h"
#include "trainer/quadratic_problem.h"
#include "trainer/smo_solver.h"
#include "trainer/svm_result.h"

class kernel;
class kernel_cache;
struct parameter_set;

// Base of every learning machine. Trains by decomposition: each iteration
// picks a small working set, solves the sub-problem over it with the SMO
// solver and writes the result back, keeping sum[i] = sum_j alpha_j K(i,j)
// up to date through the kernel's row cache.
//
// Sides: alpha_i > 0 is the positive side (bound Cneg, tolerance
// epsilon_neg), alpha_i < 0 the negative side (bound Cpos, epsilon_pos).
// The dual minimised is
//   W = 1/2 sum_ij a_i a_j K(i,j) - sum_i a_i y_i
//       + epsilon_neg sum_{a>0} a_i - epsilon_pos sum_{a<0} a_i,
// with sum_i a_i = 0 for a biased machine.
// The cost settings a run used: C and the side multipliers as the
// parameters give them, or as the run derived them (C from the kernel
// diagonal when the parameter is not positive, the class shares under
// balance_cost, C = 1 for the machines that fix it).
struct cost_settings {
  double C = 0;
  double Lpos = 1;
  double Lneg = 1;
};

class svm {
 public:
  svm();
  svm(const svm&) = delete;
  svm& operator=(const svm&) = delete;

  // Machine-specific operations, in slot order.

  // Gradient and KKT multiplier of variable i, at-bound counting; returns 1
  // when i may enter the working set.
  virtual int feasible(int i, double* the_nabla, double* the_lambda);
  // Gradient of W with respect to |alpha_i| on the side i is on.
  virtual double nabla(int i) = 0;
  // KKT multiplier of variable i; >= 0 means optimal.
  virtual double lambda(int i) = 0;
  // +1 or -1: the side variable i is on (or would move to).
  virtual int alpha_sign(int i) = 0;
  virtual void calculate_working_set();
  virtual void optimize();
  // 1 when the active variables are optimal.
  virtual int convergence();
  virtual void init_working_set();
  virtual void update_working_set();
  virtual void shrink();
  virtual void reset_shrinked();
  virtual void project_to_constraint();
  // Extra statistics lines of a machine; none here.
  virtual void print_special_statistics();
  virtual void init_optimizer();
  // Binds kernel (already init'ed on the training set) and parameters,
  // which the machine only reads and which must outlive it; must precede
  // every train. The console detail is the parameters' verbosity.
  virtual void init(::kernel* k, const parameter_set& p);

  virtual ~svm();

  // Console detail of the coming calls, in place of the parameters'.
  void set_verbosity(int v) { verbosity_level = v; }
  // The costs of the last run, for the runs that follow to start from.
  const cost_settings& costs_in_effect() const { return costs; }

  // Trains on the set; on return the set carries the multipliers and b.
  svm_result train(example_set* training_examples);
  // Evaluates a set with targets; writes "accuracy.dat" for classifiers
  // when write_accuracy_file is set. Prints nothing.
  svm_result test(example_set* test_examples, int write_accuracy_file);
  // f(x) = b + sum_i alpha_i K(x_i, x), in unscaled target units.
  double predict(svm_example x);
  double predict(int i);
  // b + s mapped to target units, with the minimum prediction applied.
  double prediction_from_sum(double s);
  // Replaces every target of the set by its prediction.
  void predict(example_set* to_predict);
  // Loss of prediction p against target t under the loss parameters.
  double loss(double prediction, double target);
  virtual svm_result print_statistics();
  // Mean K(i,i) over the active examples.
  double avg_norm2();
  void put_optimizer_values();
  void exit_optimizer();

 protected:
  // Sums over predictions against targets, shared by test and statistics.
  struct error_tally {
    double loss = 0, absolute = 0, squared = 0, over = 0, under = 0;
    int over_count = 0, under_count = 0;
    int positives = 0, negatives = 0, true_pos = 0, true_neg = 0;
    void add(svm& machine, double p, double t);
    // Averages over n examples; the three rates are -1 unless classifier.
    void fill(svm_result& r, int n, bool classifier) const;
  };

  int verbosity() const { return verbosity_level; }
  // Ticks since `start`, for the phase times.
  static int elapsed(long start);
  // Cpos and Cneg from the costs in effect.
  void set_costs();
  void set_cost_factor(double C);
  void allocate_subproblem(int n, int m);
  void free_subproblem();
  // Whether alpha_i lies within is_zero of its C bound on either side.
  bool at_c_bound(double a) const { return a - Cneg >= -is_zero || a + Cpos <= is_zero; }
  // Free in the sense of projection and bias: inside both bounds by is_zero.
  bool is_free(double a) const {
    return (is_zero < a && a < Cneg - is_zero) || (-Cpos + is_zero < a && a < -is_zero);
  }

  // sum_i plus the quadratic-loss term alpha_i / (C L) of its side: the
  // part of the gradient that the kernel sums do not carry.
  double gradient_sum(int i) const {
    const double a = all_alphas[i];
    if (a > 0) return sum[i] + a * diagonal_neg;
    if (a < 0) return sum[i] + a * diagonal_pos;
    return sum[i];
  }

  // Training loop pieces.
  void print_working_set_dump();
  void print_shrink_summary();
  // -min(0, min_i lambda(i)) over the active variables: the precision reached.
  double reached_precision();
  // No active variable violates its KKT condition by more than the tolerance.
  bool multipliers_optimal();
  virtual void compute_bias();
  double target_function();

  // Working-set selection pieces.
  bool can_increase(int i);
  bool can_decrease(int i);
  void add_rescue_variable();
  void fill_working_set();
  int capacity() const;
  // 1 / (C L) added to the diagonal of a quadratic-loss side (+1 positive).
  double quadratic_diagonal(int side);
  bool quadratic_side(int side) const;

  // Optimizer step pieces.
  // 1/2 x'Hx + c'x as sum_k x_k (1/2 H_kk x_k + sum_{j<k} x_j H_jk + c_k).
  double subproblem_objective(const double* x) const;
  int solve_subproblem(bool with_constraint);
  void switch_side(int k);
  int switch_sides(int result);

  // Statistics pieces.
  double loo_radius2();
  // predict(i) for every training example, reusing kept kernel values.
  std::vector<double> predict_training_set();
  void print_confusion_table(double positives, double true_pos, int negatives, int true_neg);
  void write_weight_file();
  void print_time_table();

  smo_solver smo;
  double* all_alphas = nullptr;
  double* all_ys = nullptr;
  int examples_total = 0;
  int working_set_size = 0;
  int shrink_const = 0;
  int to_shrink = 0;
  double is_zero = 0;
  double Cpos = 0;
  double Cneg = 0;
  double epsilon_pos = 0;
  double epsilon_neg = 0;
  double lambda_eq = 0;
  double lambda_WS = 0;
  int target_count = 0;
  double sum_alpha = 0;
  int biased = 1;
  example_set* examples = nullptr;
  example_set* test_set = nullptr;
  ::kernel* kernel = nullptr;
  // The store of the kernel's values, where every kernel value comes from.
  kernel_cache* kernel_values = nullptr;
  const parameter_set* parameters = nullptr;
  cost_settings costs;
  int verbosity_level = 0;
  // The parameter working_set_size, at most the size of the training set.
  int working_set_limit = 0;
  std::vector<double> sum;
  std::vector<int> which_alpha;
  std::vector<int> at_bound;
  quadratic_problem qp;
  std::vector<double> primal;
  std::vector<int> working_set;
  std::vector<double> heap_values;
  int is_pattern = 0;
  double convergence_epsilon = 0;
  double feasible_epsilon = 0;
  int time_init = 0;
  int time_optimize = 0;
  int time_convergence = 0;
  int time_update = 0;
  int time_calc = 0;
  int time_all = 0;
  // 1 / (C L) of each side under quadratic loss, else 0.
  double diagonal_pos = 0;
  double diagonal_neg = 0;
  // Scratch of predict: the multipliers taken and their kernel values.
  std::vector<int> predict_terms;
  std::vector<double> predict_values;
};

#endif
