#include "trainer/svm.h"

#include <cmath>
#include <iostream>

#include "common/clock.h"
#include "common/console.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/statistics_printer.h"
#include "trainer/variable_blocks.h"
#include "trainer/weight_file.h"

namespace marlin {

svm::svm() { qp.m = 1; }

svm::~svm() = default;

int svm::elapsed(long start) { return static_cast<int>(get_time() - start); }

void svm::print_special_statistics() {}

thread_pool* svm::threads() const {
  if (own_threads) return own_threads;
  return kernel_values ? kernel_values->pool() : nullptr;
}

variable_blocks svm::blocks_of(int n, int min_entries) const {
  return variable_blocks(threads(), n, least_block > 0 ? least_block : min_entries);
}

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

void svm::set_costs() {
  Cpos = costs.C * costs.Lpos;
  Cneg = costs.C * costs.Lneg;
}

void svm::set_cost_factor(double C) {
  costs.C = C;
  set_costs();
}

void svm::derive_costs() {
  if (costs.C <= 0) {
    double C = 1 / avg_norm2();
    // All-zero or overflowing kernel diagonals would give C = inf or 0, a
    // machine that cannot learn; a unit cost is the neutral choice then.
    if (!(C > 0 && std::isfinite(C))) C = 1;
    set_cost_factor(C);
    trace(1, "C set to ", costs.C);
  }
  if (parameters->balance_cost) {
    costs.Lpos = static_cast<double>(examples->count_pos()) / examples->size();
    costs.Lneg = static_cast<double>(examples->count_neg()) / examples->size();
    set_costs();
  }
}

void svm::bind_set(example_set* training_examples) {
  examples = test_set = training_examples;
  examples_total = examples->size();
  all_alphas = examples->get_alphas();
  all_ys = examples->get_ys();
}

svm_result svm::train(example_set* training_examples) {
  examples = test_set = training_examples;
  trace(3, "training started");
  const long start = get_time();

  bind_set(training_examples);
  working_set_limit = parameters->working_set_size;
  if (examples_total < working_set_limit) {
    working_set_limit = examples_total;
    working_set_size = examples_total;
  }
  // Nothing to optimise; the statistics report the empty set.
  if (examples_total <= 0) return print_statistics();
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
  if (writes_weight_file && !write_weight_file(*examples)) ++unwritten_files_;
  if (traces(1)) print_time_table(times);
  exit_optimizer();
  examples->set_has_alphas();
  return result;
}

int svm::iterate() {
  int iteration = 0;
  while (iteration < parameters->max_iterations) {
    ++iteration;
    if (traces(4)) print_working_set_dump();
    trace(3, "optimizer iteration ", iteration);
    if (verbosity() == 3) console() << "." << std::flush;
    optimize();
    put_optimizer_values();
    if (convergence() && confirm_convergence()) break;
    shrink();
    calculate_working_set();
    update_working_set();
    if (traces(3)) print_shrink_summary();
  }
  if (iteration >= parameters->max_iterations) {
    console() << "*** No convergence: Time up." << std::endl;
    if (examples_total < examples->size()) reset_shrinked();
    // Report the precision actually reached, so that the statistics never
    // claim the requested tolerance for a run that did not reach it.
    convergence_epsilon = reached_precision();
  }
  return iteration;
}

bool svm::confirm_convergence() {
  trace(2);  // ends the row of dots
  if (!is_pattern) {
    for (int i = 0; i < examples_total; ++i)
      if (std::fabs(all_alphas[i]) <= is_zero) all_alphas[i] = 0;
    project_to_constraint();
  }
  int converged = 1;
  if (examples_total < examples->size() || target_count > 0) {
    trace(1, "***** Checking convergence for all variables");
    const int saved_target_count = target_count;
    reset_shrinked();
    converged = convergence();
    if (!converged) target_count = saved_target_count;
  }
  if (!is_pattern && converged) {
    for (int i = 0; i < examples_total; ++i)
      if (std::fabs(all_alphas[i]) <= is_zero) ++at_bound[i];
    converged = convergence();
  }
  if (converged) {
    trace(0, "*** Convergence");
    if (traces(1) || convergence_epsilon > parameters->convergence_epsilon)
      convergence_epsilon = reached_precision();
    return true;
  }
  shrink_const += 10;
  for (int i = 0; i < examples_total; ++i) at_bound[i] = 0;
  return false;
}

void svm::print_working_set_dump() {
  console() << "WS is: ";
  for (int k = 0; k < working_set_size; ++k)
    console() << (alpha_sign(working_set[k]) > 0 ? "+" : "-") << working_set[k] << " ";
  console() << std::endl << "WS alphas: ";
  for (int k = 0; k < working_set_size; ++k) {
    const double a = all_alphas[working_set[k]];
    console() << a;
    if (a > Cneg - is_zero || a < -Cpos + is_zero) console() << "^";
    console() << " ";
  }
  console() << std::endl << "WS nablas: ";
  for (int k = 0; k < working_set_size; ++k) console() << nabla(working_set[k]) << " ";
  console() << std::endl << "WS lambdas: ";
  for (int k = 0; k < working_set_size; ++k) console() << lambda(working_set[k]) << " ";
  console() << std::endl << "WS at_bounds: ";
  for (int k = 0; k < working_set_size; ++k) console() << at_bound[working_set[k]] << " ";
  console() << std::endl;
}

void svm::print_shrink_summary() {
  int lower = 0, upper = 0, shrinked = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    if (at_bound[i] >= shrink_const) ++shrinked;
    if (std::fabs(a) < is_zero)
      ++lower;
    else if (a - Cneg >= -is_zero || a + Cpos <= is_zero)
      ++upper;
  }
  console() << examples_total << " variables total, " << lower << " variables at lower bound, "
            << upper << " variables at upper bound, " << shrinked << " variables shrinked"
            << std::endl;
}

double svm::target_function() {
  double w = 0, pos = 0, neg = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    w += a * (gradient_sum(i) / 2 - all_ys[i]);
    if (a > 0) pos += a;
    if (a < 0) neg += a;
  }
  return w + epsilon_neg * pos - epsilon_pos * neg;
}

}  // namespace marlin
