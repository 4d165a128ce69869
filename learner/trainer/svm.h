#ifndef MARLIN_TRAINER_SVM_H
#define MARLIN_TRAINER_SVM_H

#include <cmath>
#include <iostream>
#include <vector>

#include "common/console.h"
#include "examples/example_set.h"
#include "trainer/decomposition_state.h"
#include "trainer/smo_solver.h"
#include "trainer/svm_result.h"
#include "trainer/training_statistics.h"

namespace marlin {

class bound_kernel;
class kernel_cache;
class thread_pool;
class variable_blocks;
struct parameter_set;

// The cost settings a run used: C and the side multipliers as the
// parameters give them, or as the run derived them (C from the kernel
// diagonal when the parameter is not positive, the class shares under
// balance_cost, C = 1 for the machines that fix it).
struct cost_settings {
  double C = 0;     // cost factor
  double Lpos = 1;  // cost multiplier of the negative side
  double Lneg = 1;  // cost multiplier of the positive side
};

// What the last training reports besides its statistics.
struct training_outcome {
  int iterations = 0;     // optimizer iterations
  double target = 0;      // the dual objective W reached
};

// Sums of the convergence tests over the active variables: every
// multiplier, and the gradients of the free ones, side by side.
struct free_sums {
  double total = 0;      // sum of alpha_i
  double magnitude = 0;  // sum of |alpha_i|
  double estimate = 0;   // -g of the free positive, +g of the free negative ones, in index order
  double positive = 0;   // g of the free positive ones
  double negative = 0;   // g of the free negative ones
  int n_positive = 0, n_negative = 0;
};

// The largest -g at zero on each side and the largest g at each bound,
// `none` where no variable sets one.
struct bound_extremes {
  static constexpr double none = -1e20;
  double zero_positive = none, zero_negative = none, at_Cneg = none, at_Cpos = none;
};

// Base of every learning machine. Trains by decomposition: each iteration
// picks a small working set, solves the sub-problem over it with the SMO
// solver and writes the result back, keeping sum[i] = sum_j alpha_j K(i,j)
// up to date with rows from the kernel's cache. The dual minimised is
//   W = 1/2 sum_ij a_i a_j K(i,j) - sum_i a_i y_i
//       + epsilon_neg sum_{a>0} a_i - epsilon_pos sum_{a<0} a_i,
// with sum_i a_i = 0 for a biased machine. What it works on is the
// decomposition_state; the machines differ in the virtual operations.
// Every machine derives through machine_scans (machine_scans.h), which
// provides the formulas and the scans over the variables from its own
// non-virtual formulas.
class svm : protected decomposition_state {
 public:
  svm();
  svm(const svm&) = delete;
  svm& operator=(const svm&) = delete;
  virtual ~svm();

  // The machine-specific operations, in slot order.

  // Gradient and KKT multiplier of variable i, with the at-bound counting;
  // returns 1 when i may enter the working set.
  virtual int feasible(int i, double* the_nabla, double* the_lambda) = 0;
  // Gradient of W with respect to |alpha_i| on the side i is on.
  virtual double nabla(int i) = 0;
  // KKT multiplier of variable i; >= 0 means optimal.
  virtual double lambda(int i) = 0;
  // +1 or -1: the side variable i is on (or would move to).
  virtual int alpha_sign(int i) = 0;
  // Chooses the working set among the feasible variables.
  virtual void calculate_working_set();
  // Solves the sub-problem of the working set into primal.
  virtual void optimize();
  // 1 when the active variables are optimal; estimates lambda_eq.
  virtual int convergence();
  // The multipliers, sums and first working set of a run.
  virtual void init_working_set();
  // Builds the sub-problem of the working set.
  virtual void update_working_set();
  // Moves variables that sat at a bound long enough out of the problem.
  virtual void shrink();
  // Brings every shrunk variable back, its sum rebuilt.
  virtual void reset_shrinked();
  // Shifts the free multipliers back onto the equality constraint.
  virtual void project_to_constraint();
  // Extra statistics lines of a machine; none here.
  virtual void print_special_statistics();
  // Sizes the optimizer state for a run and derives the bounds.
  virtual void init_optimizer();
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
  // Prints the statistics and writes the weight file "wtest.dat".
  svm_result train(example_set* training_examples);
  // Evaluates a set with targets; writes "accuracy.dat" for classifiers
  // when write_accuracy_file is set. Prints nothing.
  svm_result test(example_set* test_examples, int write_accuracy_file);
  // f(x) = b + sum_i alpha_i K(x_i, x), in unscaled target units.
  double predict(svm_example x);
  // predict of training example i.
  double predict(int i);
  // b + s mapped to target units, with the minimum prediction applied.
  double prediction_from_sum(double s);
  // Replaces every target of the set by its prediction.
  void predict(example_set* to_predict);
  // Loss of prediction p against target t under the loss parameters.
  double loss(double prediction, double target);
  // Mean K(i,i) over the active examples.
  double avg_norm2();
  // Writes the sub-problem's solution back and updates the sums.
  void put_optimizer_values();
  // Frees the optimizer state of a run.
  void exit_optimizer();

  // Console detail of the coming calls, in place of the parameters'.
  void set_verbosity(int v) { verbosity_level = v; }
  // The costs of the last run, for the runs that follow to start from.
  const cost_settings& costs_in_effect() const { return costs; }
  // Iterations and dual objective of the last run (zero before one).
  const training_outcome& outcome_of_run() const { return last_run; }
  // The phase times of the last run.
  const phase_times& times_of_run() const { return times; }
  // How many "wtest.dat" and "accuracy.dat" files this machine could not
  // write since it was made (each also warned about on the console).
  int unwritten_files() const { return unwritten_files_; }
  // A machine that is one part of a larger one writes no "wtest.dat": its
  // weights are not the result of the run.
  void write_no_weight_file() { writes_weight_file = false; }
  // The decomposition state, for inspection and for tests that stage one.
  decomposition_state& state() { return *this; }
  const decomposition_state& state() const { return *this; }
  const smo_solver& solver() const { return smo; }
  // The threads of the passes over the variables: those of the kernel's
  // cache unless set here. block_entries > 0 stands for every pass's least
  // block size, so that tests cut small problems into many blocks.
  thread_pool* threads() const;
  void set_threads(thread_pool* p, int block_entries = 0) {
    own_threads = p;
    least_block = block_entries;
  }

 protected:  // The scans over the active variables, one call each (machine_scans).
  // The working-set candidates (feasible) into `candidates`, in index order.
  virtual void list_candidates() = 0;
  // No active variable violates its KKT condition by more than the tolerance.
  virtual bool multipliers_optimal() = 0;
  // -min(0, min_i lambda(i)) over the active variables: the precision reached.
  virtual double reached_precision() = 0;
  // The convergence sums, a variable being free inside (lower, -is_zero) or
  // (is_zero, upper).
  virtual free_sums sum_free_gradients(double lower, double upper) = 0;
  // The variable of least lambda among those that can increase (or
  // decrease); -1 when there is none.
  virtual int rescue_candidate(bool increase) = 0;
  // What the nu machines estimate their multipliers from when a side has
  // no free variable.
  virtual bound_extremes extremes_at_bounds() = 0;

  // Sums over predictions against targets, shared by test and statistics.
  struct error_tally {
    double loss = 0, absolute = 0, squared = 0, over = 0, under = 0;
    int over_count = 0, under_count = 0;
    int positives = 0, negatives = 0, true_pos = 0, true_neg = 0;
    void add(svm& machine, double p, double t);
    // Averages over n examples; the three rates are -1 unless classifier.
    void fill(svm_result& r, int n, bool classifier) const;
  };

  // The console detail of the calls under way.
  int verbosity() const { return verbosity_level; }
  // Whether the verbosity is above `level`: the traces of that level print.
  bool traces(int level) const { return verbosity_level > level; }
  // Prints the parts as one line when the verbosity is above `level`.
  template <class... Parts>
  void trace(int level, const Parts&... parts) const {
    if (traces(level)) (console() << ... << parts) << std::endl;
  }
  // Ticks since `start`, for the phase times.
  static int elapsed(long start);

  // Cpos and Cneg from the costs in effect.
  void set_costs();
  // The cost factor in effect becomes C, the bounds with it.
  void set_cost_factor(double C);
  // C from the kernel diagonal when the parameters give none, the class
  // shares under balance_cost.
  void derive_costs();
  // Whether alpha_i lies within is_zero of its C bound on either side.
  bool at_c_bound(double a) const { return a - Cneg >= -is_zero || a + Cpos <= is_zero; }
  // Free in the sense of projection and bias: inside both bounds by is_zero.
  bool is_free(double a) const {
    return (is_zero < a && a < Cneg - is_zero) || (-Cpos + is_zero < a && a < -is_zero);
  }
  // `when` if c holds, else `otherwise`, both computed beforehand so that
  // the choice compiles without a branch: the scans meet both outcomes of
  // their tests in no order a predictor could follow.
  static double pick(bool c, double when, double otherwise) { return c ? when : otherwise; }
  // sum_i plus the quadratic-loss term alpha_i / (C L) of its side: the
  // part of the gradient that the kernel sums do not carry.
  double gradient_sum(int i) const {
    const double a = all_alphas[i];
    const double s = sum[i];
    const double with_term = s + a * pick(a > 0, diagonal_neg, diagonal_pos);
    return pick(a > 0 || a < 0, with_term, s);
  }

  // Training loop pieces.
  // The iterations up to convergence or the iteration limit; their number.
  int iterate();
  // After convergence of the active variables: whether all of them are
  // optimal, shrunk ones included; if not, shrinking is made harder.
  bool confirm_convergence();
  // The five "WS ..." lines of the working set.
  void print_working_set_dump();
  // The counts of active variables at each bound and of those to shrink.
  void print_shrink_summary();
  // The dual objective W of the current multipliers.
  double target_function();

  // Working-set selection pieces.
  // The variables 0 .. n - 1 in blocks of at least min_entries for the
  // threads (variable_blocks.h).
  variable_blocks blocks_of(int n, int min_entries) const;
  // Whether at_bound[i] has just gone from `before` up to shrink_const: the
  // formulas only count, the callers of feasible_at tally to_shrink.
  bool reached_shrink(int before, int i) const {
    return at_bound[i] == shrink_const && before + 1 == shrink_const;
  }

  // Whether a multiplier a on the side given can move away from zero
  // (increase) or towards it.
  bool can_increase(double a, int side) const {
    return side < 1 ? a < -is_zero : a - Cneg < -is_zero;
  }
  bool can_decrease(double a, int side) const { return side < 1 ? a + Cpos > is_zero : a > is_zero; }
  // The at-bound counting of a machine without its own, for variable i of
  // multiplier l: within is_zero of a bound and optimal, the counter goes
  // up; else it starts over. The updated counter decides candidacy.
  int feasible_from(int i, double l) {
    const double a = all_alphas[i];
    const double z = is_zero;
    count_at_bound(i, (a - Cneg >= -z || std::fabs(a) <= z || a + Cpos <= z) && l >= 0);
    return l < feasible_epsilon && at_bound[i] < shrink_const ? 1 : 0;
  }
  // At-bound counting: the counter of a variable optimal at a bound goes
  // up, any other starts over. It touches entry i alone, so blocks of
  // variables count side by side (to_shrink: see reached_shrink).
  void count_at_bound(int i, bool optimal_at_bound) {
    at_bound[i] = optimal_at_bound ? at_bound[i] + 1 : 0;
  }
  // A bounded set of the smallest (or largest) selection values, ties by
  // index (svm_working_set.cpp).
  template <bool keep_smallest>
  struct bounded_heap;
  // Offers every candidate, in index order, to both sets.
  void offer_candidates(bounded_heap<true>& low, bounded_heap<false>& high);
  // After failed steps, a member that can move the signed sum the way no
  // member can.
  void add_rescue_variable();
  // Random members up to the capacity.
  void fill_working_set();
  // The parameter's size within the training set, never more than the
  // arrays hold.
  int capacity() const;
  // 1 / (C L) added to the diagonal of a quadratic-loss side (+1 positive).
  double quadratic_diagonal(int side);
  // Whether the side (+1 positive) has quadratic loss.
  bool quadratic_side(int side) const;

  // Optimizer step pieces.
  // 1/2 x'Hx + c'x as sum_k x_k (1/2 H_kk x_k + sum_{j<k} x_j H_jk + c_k).
  double subproblem_objective(const double* x) const;
  // The SMO solver on qp, with or without the equality constraint.
  int solve_subproblem(bool with_constraint);
  // Member k to the other side of zero, with its row and column of qp.
  void switch_side(int k);
  // Regression members at zero that favour the other side move there and
  // the sub-problem is solved again; the solver's last result.
  int switch_sides(int result);
  // The sub-problem's variables, one line each.
  void trace_primal(const char* heading) const;

  // Statistics pieces.
  // Everything the statistics block reports.
  training_statistics compute_statistics();
  // The largest K(k,k) - K(l,k) over all pairs: the loo radius bound.
  double loo_radius2();
  // predict(i) for every training example, from the kernel's stored values.
  std::vector<double> predict_training_set();

  smo_solver smo;                             // the sub-problem solver
  example_set* examples = nullptr;            // the training set of the run, not owned
  example_set* test_set = nullptr;            // the set being predicted, not owned
  bound_kernel* kernel = nullptr;             // the bound kernel, not owned
  kernel_cache* kernel_values = nullptr;      // the kernel's store, where every value comes from
  const parameter_set* parameters = nullptr;  // the run's settings, not owned
  cost_settings costs;                        // the costs in effect
  int verbosity_level = 0;                    // console detail
  int working_set_limit = 0;                  // parameter working_set_size within the training set
  phase_times times;                          // ticks per phase of the run
  training_outcome last_run;                  // iterations and W of the last run
  std::vector<int> predict_terms;             // scratch of predict: the multipliers taken
  std::vector<double> predict_values;         // scratch of predict: their kernel values
  std::vector<double> step_deltas;            // scratch of put_optimizer_values: the changes
  std::vector<const double*> step_rows;       // and the kernel rows of the members that moved

 private:
  int unwritten_files_ = 0;
  bool writes_weight_file = true;
  thread_pool* own_threads = nullptr;
  int least_block = 0;
};

}  // namespace marlin

#endif
