#include "trainer/svm.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/clock.h"
#include "parameters/parameter_set.h"
#include "kernels/kernel.h"

svm::svm() { qp.m = 1; }

svm::~svm() { free_subproblem(); }

int svm::elapsed(long start) { return static_cast<int>(get_time() - start); }

void svm::print_special_statistics() {}

void svm::init(::kernel* k, const parameter_set& p) {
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
  time_init = time_optimize = time_convergence = time_update = time_calc = time_all = 0;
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

void svm::allocate_subproblem(int n, int m) {
  free_subproblem();
  const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 1;
  qp.c = new double[len]();
  qp.A = new double[len]();
  qp.l = new double[len]();
  qp.u = new double[len]();
  qp.H = new double[len * len]();
  qp.b = new double[m > 0 ? m : 1]();
}

void svm::free_subproblem() {
  delete[] qp.c;
  delete[] qp.H;
  delete[] qp.A;
  delete[] qp.b;
  delete[] qp.l;
  delete[] qp.u;
  qp.c = qp.H = qp.A = qp.b = qp.l = qp.u = nullptr;
}

void svm::init_optimizer() {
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
  kernel_values->forget_kept();
  smo.init(is_zero, convergence_epsilon, working_set_size * working_set_size);
}

void svm::exit_optimizer() {
  free_subproblem();
  primal = {};
  working_set = {};
  heap_values = {};
  sum = {};
  which_alpha = {};
  at_bound = {};
  kernel_values->forget_kept();
}

double svm::avg_norm2() {
  double total = 0;
  for (int i = 0; i < examples_total; ++i) total += kernel_values->value(i, i);
  return total / examples_total;
}

void svm::project_to_constraint() {
  if (!biased) return;
  double t = sum_alpha;
  int n = 0;
  for (int i = 0; i < examples_total; ++i) {
    t += all_alphas[i];
    if (is_free(all_alphas[i])) ++n;
  }
  if (n <= 0) return;
  const double shift = t / n;
  for (int i = 0; i < examples_total; ++i)
    if (is_free(all_alphas[i])) all_alphas[i] -= shift;
}

void svm::init_working_set() {
  project_to_constraint();
  if (examples->has_alphas()) {
    if (verbosity() > 1)
      std::cout << "Initialising variables, this may take some time." << std::endl;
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

}  // namespace

void svm::put_optimizer_values() {
  const long start = get_time();
  for (int k = working_set_size - 1; k >= 0; --k) {
    const int i = working_set[k];
    const double new_alpha = which_alpha[k] < 1 ? -primal[k] : primal[k];
    const double delta = new_alpha - all_alphas[i];
    all_alphas[i] = new_alpha;
    if (delta != 0) add_scaled_row(delta, kernel_values->get_row(i), sum.data(), examples_total);
  }
  time_update += elapsed(start);
}

bool svm::multipliers_optimal() {
  for (int i = 0; i < examples_total; ++i)
    if (lambda(i) < -convergence_epsilon) return false;
  return true;
}

double svm::reached_precision() {
  double lowest = 0;
  for (int i = 0; i < examples_total; ++i) lowest = std::min(lowest, lambda(i));
  // 0 - x rather than -x: a fully optimal run reports 0, not "-0".
  return 0.0 - lowest;
}

void svm::print_working_set_dump() {
  std::cout << "WS is: ";
  for (int k = 0; k < working_set_size; ++k)
    std::cout << (alpha_sign(working_set[k]) > 0 ? "+" : "-") << working_set[k] << " ";
  std::cout << std::endl << "WS alphas: ";
  for (int k = 0; k < working_set_size; ++k) {
    const double a = all_alphas[working_set[k]];
    std::cout << a;
    if (a > Cneg - is_zero || a < -Cpos + is_zero) std::cout << "^";
    std::cout << " ";
  }
  std::cout << std::endl << "WS nablas: ";
  for (int k = 0; k < working_set_size; ++k) std::cout << nabla(working_set[k]) << " ";
  std::cout << std::endl << "WS lambdas: ";
  for (int k = 0; k < working_set_size; ++k) std::cout << lambda(working_set[k]) << " ";
  std::cout << std::endl << "WS at_bounds: ";
  for (int k = 0; k < working_set_size; ++k) std::cout << at_bound[working_set[k]] << " ";
  std::cout << std::endl;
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
  std::cout << examples_total << " variables total, " << lower << " variables at lower bound, "
            << upper << " variables at upper bound, " << shrinked << " variables shrinked"
            << std::endl;
}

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
  if (count == 0) {
    for (int i = 0; i < examples_total; ++i) {
      if (std::fabs(all_alphas[i]) < is_zero) {
        total += all_ys[i] - gradient_sum(i);
        ++count;
      }
    }
  }
  if (count == 0) {
    for (int i = 0; i < examples_total; ++i) total += all_ys[i] - gradient_sum(i);
    count = examples_total;
  }
  examples->set_b(total / count);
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

svm_result svm::train(example_set* training_examples) {
  examples = test_set = training_examples;
  if (verbosity() > 3) std::cout << "training started" << std::endl;
  const long init_start = get_time();
  const long all_start = init_start;

  examples_total = examples->size();
  all_alphas = examples->get_alphas();
  all_ys = examples->get_ys();

  working_set_limit = parameters->working_set_size;
  if (examples_total < working_set_limit) {
    working_set_limit = examples_total;
    working_set_size = examples_total;
  }
  // Nothing to optimise; the statistics report the empty set.
  if (examples_total <= 0) return print_statistics();
  if (costs.C <= 0) {
    double C = 1 / avg_norm2();
    // All-zero or overflowing kernel diagonals would give C = inf or 0, a
    // machine that cannot learn; a unit cost is the neutral choice then.
    if (!(C > 0 && std::isfinite(C))) C = 1;
    set_cost_factor(C);
    if (verbosity() > 1) std::cout << "C set to " << costs.C << std::endl;
  }
  if (parameters->balance_cost) {
    costs.Lpos = static_cast<double>(examples->count_pos()) / examples->size();
    costs.Lneg = static_cast<double>(examples->count_neg()) / examples->size();
    set_costs();
  }
  if (verbosity() > 3) std::cout << "Initing optimizer" << std::endl;
  init_optimizer();
  if (verbosity() > 3) std::cout << "Initing working set" << std::endl;
  init_working_set();
  time_init = elapsed(init_start);

  int iteration = 0;
  while (iteration < parameters->max_iterations) {
    ++iteration;
    if (verbosity() > 4) print_working_set_dump();
    if (verbosity() > 3) std::cout << "optimizer iteration " << iteration << std::endl;
    if (verbosity() == 3) std::cout << "." << std::flush;
    optimize();
    put_optimizer_values();
    if (convergence()) {
      if (verbosity() > 2) std::cout << std::endl;
      if (!is_pattern) {
        for (int i = 0; i < examples_total; ++i)
          if (std::fabs(all_alphas[i]) <= is_zero) all_alphas[i] = 0;
        project_to_constraint();
      }
      int converged = 1;
      if (examples_total < examples->size() || target_count > 0) {
        if (verbosity() > 1)
          std::cout << "***** Checking convergence for all variables" << std::endl;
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
        if (verbosity() > 0) std::cout << "*** Convergence" << std::endl;
        if (verbosity() > 1 || convergence_epsilon > parameters->convergence_epsilon)
          convergence_epsilon = reached_precision();
        break;
      }
      shrink_const += 10;
      for (int i = 0; i < examples_total; ++i) at_bound[i] = 0;
    }
    shrink();
    calculate_working_set();
    update_working_set();
    if (verbosity() > 3) print_shrink_summary();
  }
  if (iteration >= parameters->max_iterations) {
    std::cout << "*** No convergence: Time up." << std::endl;
    if (examples_total < examples->size()) reset_shrinked();
    // Report the precision actually reached, so that the statistics never
    // claim the requested tolerance for a run that did not reach it.
    convergence_epsilon = reached_precision();
  }
  time_all = elapsed(all_start);

  compute_bias();
  if (verbosity() > 1) {
    std::cout << "Done training: " << iteration << " iterations." << std::endl;
    std::cout << "Target function: " << target_function() << std::endl;
  }
  svm_result result = print_statistics();
  exit_optimizer();
  examples->set_has_alphas();
  return result;
}
