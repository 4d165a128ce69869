#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/clock.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/decomposition_solver.h"
#include "trainer/variable_blocks.h"

namespace marlin {

void decomposition_solver::init_optimizer() {
  sum.assign(examples_total, 0.0);
  at_bound.assign(examples_total, 0);
  working_set_size = std::min(working_set_size, examples_total);
  qp.n = working_set_size;
  allocate_subproblem(working_set_size, qp.m);
  if (!biased) qp.m = 0;
  which_alpha.assign(working_set_size, 0);
  primal.assign(working_set_size, 0.0);
  working_set.assign(working_set_size, 0);
  heap_values.assign(working_set_size, 0.0);
  step_deltas.assign(working_set_size, 0.0);
  step_rows.assign(working_set_size, nullptr);
  if (parameters->scale_y) {
    const double f = examples->y_scale_factor();
    epsilon_pos /= f;
    epsilon_neg /= f;
  }
  for (int k = 0; k < working_set_size; ++k) qp.l[k] = -is_zero;
  if (parameters->quadraticLoss_pos) Cpos = 1e20;
  if (parameters->quadraticLoss_neg) Cneg = 1e20;
  // A quadratic-loss side has no upper bound but the term a^2 / (2 C L) in
  // the objective; its gradient a / (C L) belongs to every KKT test, else
  // the outer test can never agree with the sub-problems.
  diagonal_pos = parameters->quadraticLoss_pos ? quadratic_diagonal(-1) : 0;
  diagonal_neg = parameters->quadraticLoss_neg ? quadratic_diagonal(1) : 0;
  lambda_WS = 0;
  to_shrink = 0;
  if (kernel_values) kernel_values->forget_kept();
  smo.init(is_zero, convergence_epsilon, working_set_size * working_set_size);
}

void decomposition_solver::place_lower_bounds_at_zero() {
  for (int k = 0; k < working_set_size; ++k) qp.l[k] = 0;
}

void decomposition_solver::exit_optimizer() {
  free_subproblem();
  primal = {};
  working_set = {};
  heap_values = {};
  step_deltas = {};
  step_rows = {};
  sum = {};
  which_alpha = {};
  at_bound = {};
  if (kernel_values) kernel_values->forget_kept();
}

void decomposition_solver::init_working_set() {
  project_to_constraint();
  if (examples->has_alphas()) {
    trace(1, "Initialising variables, this may take some time.");
    for (int i = 0; i < examples_total; ++i) {
      double s = 0;
      for (int j = 0; j < examples_total; ++j)
        if (all_alphas[j] != 0) s += kernel_values->value(i, j) * all_alphas[j];
      sum[i] = s;
      at_bound[i] = 0;
    }
    calculate_working_set();
  } else {
    // Without multipliers the sums start at 0, so the multipliers must too.
    for (int i = 0; i < examples_total; ++i) all_alphas[i] = 0;
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(at_bound.begin(), at_bound.end(), 0);
    for (int k = 0; k < working_set_size; ++k) {
      working_set[k] = k;
      which_alpha[k] = alpha_sign(k) >= 1 ? 1 : -1;
    }
  }
  update_working_set();
}

namespace {

// Entries per block of the gradient update at least: a product and a sum per
// row, about 5 ns an entry for ten rows on one thread against some 2.5 us
// for a fork and join of 4 to 8 threads on a quiet machine
// (bench/learner/scan_speed.cpp); a block should carry about two.
constexpr int min_update_entries = 1024;

// to[j] += delta * row[j]. Written four at a time on unaliased pointers so
// that the compiler packs the lanes; each entry is still one product and
// one sum, the same doubles as the plain loop gives.
void add_scaled_row(double delta, const double* __restrict row, double* __restrict to, int n) {
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    to[j] += delta * row[j];
    to[j + 1] += delta * row[j + 1];
    to[j + 2] += delta * row[j + 2];
    to[j + 3] += delta * row[j + 3];
  }
  for (; j < n; ++j) to[j] += delta * row[j];
}

// The same for four rows in their order, columns from .. until - 1: each
// entry still takes the four products one after the other, but is read and
// written once.
void add_scaled_rows(const double* delta, const double* const* rows, double* __restrict to,
                     int from, int until) {
  const double* __restrict r0 = rows[0];
  const double* __restrict r1 = rows[1];
  const double* __restrict r2 = rows[2];
  const double* __restrict r3 = rows[3];
  for (int j = from; j < until; ++j) {
    double v = to[j];
    v += delta[0] * r0[j];
    v += delta[1] * r1[j];
    v += delta[2] * r2[j];
    v += delta[3] * r3[j];
    to[j] = v;
  }
}

// to[j] += deltas[r] * rows[r][j] for r = 0, 1, ... in turn, the entries in
// blocks side by side: each entry on its own takes its terms in row order.
void add_rows(const double* deltas, const double* const* rows, int count, double* to,
              const variable_blocks& blocks) {
  if (count == 0) return;
  blocks.run([&](int, int from, int until) {
    int r = 0;
    for (; r + 4 <= count; r += 4) add_scaled_rows(deltas + r, rows + r, to, from, until);
    for (; r < count; ++r) add_scaled_row(deltas[r], rows[r] + from, to + from, until - from);
  });
}

}  // namespace

void decomposition_solver::put_optimizer_values() {
  const long start = get_time();
  // Rows already in the store stay where they are while others are read,
  // so they are held and added together; a row that must be computed first
  // ends the run of rows held so far.
  const variable_blocks blocks = blocks_of(examples_total, min_update_entries);
  double* const deltas = step_deltas.data();
  const double** const rows = step_rows.data();
  int held = 0;
  const auto flush = [&] {
    add_rows(deltas, rows, held, sum.data(), blocks);
    held = 0;
  };
  for (int k = working_set_size - 1; k >= 0; --k) {
    const int i = working_set[k];
    const double new_alpha = which_alpha[k] < 1 ? -primal[k] : primal[k];
    const double delta = new_alpha - all_alphas[i];
    all_alphas[i] = new_alpha;
    if (delta == 0) continue;
    const bool computed = !kernel_values->is_cached(i);
    if (computed) flush();
    deltas[held] = delta;
    rows[held] = kernel_values->get_row(i);
    ++held;
    if (computed) flush();
  }
  flush();
  times.update += elapsed(start);
}

void decomposition_solver::project_to_constraint() {
  if (!biased) return;
  shift_free_to_sum(0, [this](double a) { return is_free(a); });
}

}  // namespace marlin
