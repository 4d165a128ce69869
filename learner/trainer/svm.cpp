/*
 * Runs the training of a support vector machine from costs to bias and statistics. init must come
 * first, since train reads the kernel values and parameters it stores. train then binds the
 * example set, derives the costs, sets up optimizer and working set, iterates, and turns the
 * resulting alphas into a bias before the statistics are computed. Alphas are signed throughout:
 * they run from -Cpos to Cneg, and the sign tells which cost bounds them.
 */
#include "trainer/svm.h"

#include <cmath>
#include <iostream>

#include "common/clock.h"
#include "common/console.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/model_statistics.h"
#include "trainer/statistics_printer.h"
#include "trainer/variable_blocks.h"

namespace marlin {

namespace {

// Entries per block of the training-set sums at least: a product and a sum per
// row, about 5 ns an entry for ten rows on one thread against some 2.5 us
// for a fork and join of 4 to 8 threads on a quiet machine
// (bench/learner/scan_speed.cpp); a block should carry about two.
constexpr int min_sum_entries = 1024;

}  // namespace

svm::svm() : trained(*this, examples_total) {}

svm::~svm() = default;

void svm::print_special_statistics() {}

// Keeps the addresses of k's cache and of p, so both must outlive the training; a null k leaves
// kernel_values null.
void svm::init(bound_kernel* k, const parameter_set& p) {
  kernel = k;
  kernel_values = k ? &k->cache() : nullptr;
  parameters = &p;
  costs = {p.C, p.Lpos, p.Lneg};
  verbosity_level = p.verbosity;
  working_set_limit = p.working_set_size;
  sum.clear();
  primal.clear();
  which_alpha.clear();
  at_bound.clear();
  lambda_eq = 0;
  target_count = 0;
  set_costs();
  costs_to_hand_on = costs;
  is_zero = p.is_zero;
  is_pattern = p.is_pattern;
  epsilon_pos = p.epsilon_pos;
  epsilon_neg = p.epsilon_neg;
  working_set_size = p.working_set_size;
  sum_alpha = 0;
  convergence_epsilon = p.convergence_epsilon;
  feasible_epsilon = p.convergence_epsilon;
  shrink_const = p.shrink_const;
  times = {};
  qp.m = 1;
  biased = p.biased;
}

// Cpos and Cneg are derived values, so every change to costs has to be followed by this call. C =
// 2 with Lpos = 0.5 gives Cpos = 1.
void svm::set_costs() {
  Cpos = costs.C * costs.Lpos;
  Cneg = costs.C * costs.Lneg;
}

void svm::set_cost_factor(double C) {
  costs.C = C;
  costs_to_hand_on.C = C;
  set_costs();
}

void svm::derive_costs() {
  // A C of 0 or less asks for one from the data, the inverse of the mean kernel diagonal: a mean
  // of 4 gives C = 0.25.
  if (costs.C <= 0) {
    double C = 1 / avg_norm2();
    // All-zero or overflowing kernel diagonals would give C = inf or 0, a
    // machine that cannot learn; a unit cost is the neutral choice then.
    if (!(C > 0 && std::isfinite(C))) C = 1;
    set_cost_factor(C);
    trace(1, "C set to ", costs.C);
  }
  // Each factor gets the share of the class it does not price. With 10 positives and 90 negatives
  // Lneg is 0.9 and Lpos 0.1, so an error on the rarer class +1 costs nine times as much.
  if (parameters->balance_cost) {
    costs.Lpos = static_cast<double>(examples->count_pos()) / examples->size();
    costs.Lneg = static_cast<double>(examples->count_neg()) / examples->size();
    set_costs();
  }
  // Copied before weigh_sides, so the costs handed on include the balancing but not weight_pos and
  // weight_neg.
  costs_to_hand_on = costs;
  weigh_sides();
}

// L- prices the errors on class +1, L+ those on class -1.
void svm::weigh_sides() {
  if (parameters->weight_pos == 1 && parameters->weight_neg == 1) return;
  costs.Lneg *= parameters->weight_pos;
  costs.Lpos *= parameters->weight_neg;
  set_costs();
}

void svm::bind_set(example_set* training_examples) {
  examples = training_examples;
  examples_total = examples->size();
  all_alphas = examples->get_alphas();
  all_ys = examples->get_ys();
}

svm_result svm::train(example_set* training_examples) {
  examples = training_examples;
  trace(3, "training started");
  const long start = get_time();

  bind_set(training_examples);
  working_set_limit = parameters->working_set_size;
  // A working set cannot hold more variables than there are examples: 10 requested for 6 examples
  // becomes 6.
  if (examples_total < working_set_limit) {
    working_set_limit = examples_total;
    working_set_size = examples_total;
  }
  // Nothing to optimise; the statistics report the empty set.
  if (examples_total <= 0) return print_statistics();
  // Has to stay behind the check for an empty set, because avg_norm2 and the balancing divide by
  // the number of examples.
  derive_costs();
  trace(3, "Initing optimizer");
  init_optimizer();
  trace(3, "Initing working set");
  init_working_set();
  times.init = elapsed(start);

  const int iterations = iterate();
  times.all = elapsed(start);

  compute_bias();
  trace(1, "Done training: ", iterations, " iterations.");
  last_run = {iterations, target_function()};
  if (traces(1)) console() << "Target function: " << last_run.target << std::endl;
  const svm_result result = print_statistics();
  // The writer is optional, and a failed write is only counted, so the training result is still
  // returned.
  if (writes_weights && !writes_weights(*examples)) ++unwritten_weight_files;
  if (traces(1)) print_time_table(times);
  exit_optimizer();
  examples->set_has_alphas();
  return result;
}

double svm::avg_norm2() {
  double total = 0;
  for (int i = 0; i < examples_total; ++i) total += kernel_values->value(i, i);
  return total / examples_total;
}

// An alpha strictly between 0 and its bound marks an example whose error is exactly epsilon, so
// each one yields the bias directly; averaging evens out numerical noise. With y = 1, s = 0.25 and
// epsilon_neg = 0.125 a positive alpha contributes 0.625.
void svm::compute_bias() {
  double total = 0;
  int count = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    const double s = gradient_sum(i);
    if (is_zero < a && a < Cneg - is_zero) {
      total += all_ys[i] - s - epsilon_neg;
      ++count;
    } else if (-Cpos + is_zero < a && a < -is_zero) {
      total += all_ys[i] - s + epsilon_pos;
      ++count;
    }
    examples->set_alpha(i, a);
  }
  // Without such alphas, the examples with alpha near 0 give an estimate that leaves epsilon out.
  if (count == 0) {
    for (int i = 0; i < examples_total; ++i) {
      if (std::fabs(all_alphas[i]) < is_zero) {
        total += all_ys[i] - gradient_sum(i);
        ++count;
      }
    }
  }
  // Every alpha sits at a cost bound here. total is still 0, as nothing has been added while count
  // stayed 0.
  if (count == 0) {
    for (int i = 0; i < examples_total; ++i) total += all_ys[i] - gradient_sum(i);
    count = examples_total;
  }
  examples->set_b(total / count);
}

void svm::predict(example_set* to_predict) {
  trained.predict(to_predict);
  trace(3, "Prediction generated");
}

std::vector<int> svm::sides_for_statistics() {
  std::vector<int> sides;
  // An empty vector tells the statistics that no leave-one-out sides were asked for.
  if (!parameters->loo_estim) return sides;
  sides.resize(examples_total);
  for (int i = 0; i < examples_total; ++i) sides[i] = alpha_sign(i);
  return sides;
}

svm_result svm::print_statistics() {
  trace(1, "----------------------------------------");
  if (examples_total <= 0) {
    trace(-1, "No training set given");
    svm_result r;
    r.loss = -1;
    return r;
  }
  // Computed at any verbosity, since the caller gets the result even when nothing is printed.
  const training_statistics s = compute_statistics(
      trained, state(), blocks_of(examples_total, min_sum_entries), sides_for_statistics());
  if (traces(1)) {
    print_statistics_head(s);
    print_special_statistics();
    print_statistics_tail(s);
  }
  return s.result;
}

}  // namespace marlin
