#include "trainer/svm_distribution.h"

#include <cmath>
#include <iostream>
#include <vector>

#include "common/clock.h"
#include "common/console.h"
#include "kernels/kernel_cache.h"
#include "trainer/row_batch.h"
#include "parameters/parameter_set.h"
#include "trainer/machine_scans_impl.h"

namespace marlin {

void svm_distribution::init(bound_kernel* k, const parameter_set& p) {
  svm::init(k, p);
  set_cost_factor(1);
  nu = p.nu;
  // sum alpha = nu defines the problem; without it every sub-problem would
  // minimise 1/2 a'Ka - sum a instead, against the projection.
  biased = 1;
}

void svm_distribution::init_optimizer() {
  svm::init_optimizer();
  place_lower_bounds_at_zero();
  // Every target becomes 1, so class shares mean nothing here; a set read
  // with targets 1 would get the bound 0 and no feasible point.
  if (parameters->balance_cost && !parameters->quadraticLoss_neg) Cneg = costs.C;
}

void svm_distribution::project_to_constraint() {
  shift_free_to_sum(nu, [this](double a) { return free_variable(a); });
}

void svm_distribution::init_working_set() {
  if (nu > 1) {
    console() << "ERROR: nu too large, setting nu to 1" << std::endl;
    nu = 1 - is_zero;
  }
  // A set that carries no multipliers starts from zero ones.
  if (!examples->has_alphas())
    for (int i = 0; i < examples_total; ++i) all_alphas[i] = 0;
  double total = 0;
  for (int i = 0; i < examples_total; ++i) total += all_alphas[i];
  // Given multipliers survive only if they already add up to nu. Otherwise all start equal: nu =
  // 0.5 over 200 examples gives 0.0025 each.
  if (std::fabs(total - nu) > is_zero) {
    for (int i = 0; i < examples_total; ++i) all_alphas[i] = nu / examples_total;
    examples->set_has_alphas();
  }
  trace(2, "Initialising variables, this may take some time.");
  for (int i = 0; i < examples_total; ++i) {
    all_ys[i] = 1;
    at_bound[i] = 0;
    sum[i] = 0;
  }
  if (kernel_values->rows_match_values()) {
    // K(i, j) is K(j, i) to the bit: each pair is computed once, for j >= i,
    // and serves both sums. Sum i still receives its terms in ascending j:
    // those below i came with the rows before it.
    row_batch batch(examples_total);
    for (int i0 = 0; i0 < examples_total; i0 += row_batch::capacity) {
      for (int i = i0; i < examples_total && !batch.full(); ++i) batch.add(i, i);
      batch.compute(*kernel_values, *examples, examples_total);
      for (int r = 0; r < batch.size(); ++r) {
        const int i = batch.example(r);
        const double* row = batch.values(r);
        const double ai = all_alphas[i];
        double s = sum[i];
        // With three examples, sum[1] already holds the term of row 0 when row 1 adds j = 1 and 2.
        // The test j > i keeps the diagonal from counting twice.
        for (int j = i; j < examples_total; ++j) {
          if (all_alphas[j] != 0) s += row[j] * all_alphas[j];
          if (j > i && ai != 0) sum[j] += row[j] * ai;
        }
        sum[i] = s;
      }
      batch.clear();
    }
  } else {
    for (int i = 0; i < examples_total; ++i) {
      double s = 0;
      for (int j = 0; j < examples_total; ++j)
        if (all_alphas[j] != 0) s += kernel_values->value(i, j) * all_alphas[j];
      sum[i] = s;
    }
  }
  // The selection reads gradients, so the sums must be complete by now.
  calculate_working_set();
  update_working_set();
}

int svm_distribution::convergence() {
  const long start = get_time();
  double A = 0, estimate = 0;
  int n = 0;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    A += a;
    if (free_variable(a)) {
      estimate -= gradient_sum(i);
      ++n;
    }
  }
  // Every variable is on the positive side, so the base's last resort,
  // -nabla(i), is -sum_i here.
  estimate_lambda_eq(estimate, n);
  int result = 1;
  if (std::fabs(A + sum_alpha - nu) > convergence_epsilon) {
    trace(3, "No convergence: equality constraint violated: |", A + sum_alpha - nu, "| >> 0");
    project_to_constraint();
    result = 0;
  } else if (!multipliers_optimal()) {
    result = 0;
  }
  times.convergence += elapsed(start);
  return result;
}

double svm_distribution::mean_free_sum(int& count) const {
  double total = 0;
  count = 0;
  for (int i = 0; i < examples_total; ++i) {
    if (!free_variable(all_alphas[i])) continue;
    total += gradient_sum(i);
    ++count;
  }
  // The 0 for no free variable is no margin; callers must check count first.
  return count > 0 ? total / count : 0;
}

void svm_distribution::print_special_statistics() {
  int m = 0;
  const double rho = mean_free_sum(m);
  if (m == 0)
    console() << "ERROR: could not calculate margin." << std::endl;
  else
    console() << "margin = " << rho << std::endl;
  // Integer hundredths of a percent, cut off rather than rounded: 1 of 3 gives 3333, printed as
  // 33.33.
  const long long share = examples_total > 0 ? 10000LL * m / examples_total : 0;
  console() << "examples in distribution support : " << m << " (" << share / 100.0 << "%)."
            << std::endl;
}

svm_result svm_distribution::print_statistics() {
  svm_result result = svm::print_statistics();
  if (examples_total > 0 && !sum.empty()) {
    int m = 0;
    const double rho = mean_free_sum(m);
    // Replaces the bias only after the base statistics have used the training one; without free
    // variables that one stays.
    if (m > 0) examples->set_b(-rho);
  }
  return result;
}

template class machine_scans<svm_distribution, svm>;

}  // namespace marlin
