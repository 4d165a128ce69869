/*
 * Runs the main loop of the decomposition: solve the sub-problem of the current working set, store
 * its result, test for convergence, shrink, and choose the next working set. A converged active
 * set is only a first sign; confirm_convergence then tests again with the shrunk variables brought
 * back. The steps share the multipliers, the at_bound counts and the tolerance of the
 * decomposition state. The rest gives the loop its threads, its printed traces and the value of
 * the objective.
 */
#include "trainer/decomposition_solver.h"

#include <unistd.h>

#include <cmath>
#include <iostream>

#include "common/clock.h"
#include "common/console.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/variable_blocks.h"

namespace marlin {

// The sub-problem has a single constraint.
decomposition_solver::decomposition_solver() { qp.m = 1; }

decomposition_solver::~decomposition_solver() = default;

int decomposition_solver::elapsed(long start) { return static_cast<int>(get_time() - start); }

namespace {

// A dot per iteration is only worth a write of its own where someone watches
// it: into a file or a pipe the dots go out with the next line, which saves
// a system call per iteration on small sets.
bool dots_watched() {
  // Asked once per process; later calls reuse the answer.
  static const bool terminal = isatty(STDOUT_FILENO) == 1;
  return terminal;
}

}  // namespace

// A pool of the solver's own goes before that of the kernel cache; null means there is neither.
thread_pool* decomposition_solver::threads() const {
  if (own_threads) return own_threads;
  return kernel_values ? kernel_values->pool() : nullptr;
}

// A positive least_block overrides the minimum the caller passes.
variable_blocks decomposition_solver::blocks_of(int n, int min_entries) const {
  return variable_blocks(threads(), n, least_block > 0 ? least_block : min_entries);
}

// Returns the number of iterations run. The first pass optimizes at once, so a working set must
// have been chosen before the call.
int decomposition_solver::iterate() {
  int iteration = 0;
  while (iteration < parameters->max_iterations) {
    ++iteration;
    if (traces(4)) print_working_set_dump();
    trace(3, "optimizer iteration ", iteration);
    if (verbosity() == 3) {
      console() << '.';
      if (dots_watched()) console() << std::flush;
    }
    optimize();
    put_optimizer_values();
    // The costlier confirmation runs only once the active variables pass. When it fails, the loop
    // goes on with shrinking and selection as after any other step.
    if (convergence() && confirm_convergence()) break;
    shrink();
    calculate_working_set();
    update_working_set();
    if (traces(3)) print_shrink_summary();
  }
  if (iteration >= parameters->max_iterations) {
    console() << "*** No convergence: Time up." << std::endl;
    // The shrunk variables must be active again before the precision is measured, or it would
    // cover only part of the set.
    if (examples_total < examples->size()) reset_shrinked();
    // Report the precision actually reached, so that the statistics never
    // claim the requested tolerance for a run that did not reach it.
    convergence_epsilon = reached_precision();
  }
  return iteration;
}

// Returns true when the optimum holds for all variables; on false it leaves the state ready for
// further iterations.
bool decomposition_solver::confirm_convergence() {
  trace(2);  // ends the row of dots
  if (!is_pattern) {
    for (int i = 0; i < examples_total; ++i)
      if (std::fabs(all_alphas[i]) <= is_zero) all_alphas[i] = 0;
    // Setting small multipliers to 0 can shift their sum, so the equality constraint is restored
    // afterwards.
    project_to_constraint();
  }
  int converged = 1;
  if (examples_total < examples->size() || target_count > 0) {
    trace(1, "***** Checking convergence for all variables");
    const int saved_target_count = target_count;
    reset_shrinked();
    converged = convergence();
    // The count of failed steps survives a failed check, so the check does not hide earlier
    // failures.
    if (!converged) target_count = saved_target_count;
  }
  // For regression the test must hold once more with the zero multipliers counted one iteration
  // longer at their bound.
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
  // Shrinking becomes more cautious after a false alarm: a threshold of 50 rises to 60, and every
  // active variable starts counting from 0 again.
  shrink_const += 10;
  for (int i = 0; i < examples_total; ++i) at_bound[i] = 0;
  return false;
}

// A caret marks a multiplier within is_zero of its upper bound, Cneg on the positive side or -Cpos
// on the negative.
void decomposition_solver::print_working_set_dump() {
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

// The shrinked count is independent of the other two, so a variable can appear in it and at a
// bound.
void decomposition_solver::print_shrink_summary() {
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

// Sums over the active variables only. As neg is at most 0, subtracting its term adds a cost:
// multiplier 2, gradient sum 3, target 1 and epsilon_neg 0.1 give 2 * (1.5 - 1) + 0.2 = 1.2.
double decomposition_solver::target_function() {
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
