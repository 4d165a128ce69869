#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

#include "common/clock.h"
#include "kernels/kernel_cache.h"
#include "trainer/svm.h"

int svm::feasible(int i, double* the_nabla, double* the_lambda) {
  const double g = nabla(i);
  const double l = lambda(i);
  *the_nabla = g;
  *the_lambda = l;
  const double a = all_alphas[i];
  const double z = is_zero;
  if (a - Cneg >= -z || std::fabs(a) <= z || a + Cpos <= z) {
    if (l >= 0) {
      if (++at_bound[i] == shrink_const) ++to_shrink;
    } else {
      at_bound[i] = 0;
    }
  } else {
    at_bound[i] = 0;
  }
  return l < feasible_epsilon && at_bound[i] < shrink_const ? 1 : 0;
}

void svm::shrink() {
  if (to_shrink <= examples_total / 10) return;
  if (working_set_size < examples_total) {
    int last = examples_total;
    for (int i = 0; i < last; ++i) {
      if (at_bound[i] < shrink_const) continue;
      sum_alpha += all_alphas[i];
      --last;
      examples->swap(i, last);
      kernel_values->swap(i, last);
      sum[i] = sum[last];
      at_bound[i] = at_bound[last];
      if (last <= working_set_size) break;
    }
    to_shrink = 0;
    kernel_values->deactivate(last, examples_total);
    examples_total = last;
  }
  if (verbosity() > 3) std::cout << "shrinked to " << examples_total << " variables" << std::endl;
}

// The multipliers of the variables brought back are those they had when
// shrunk; their sums are rebuilt from the kernel values of every variable
// that is not at zero.
void svm::reset_shrinked() {
  const int old = examples_total;
  target_count = 0;
  kernel_values->begin_reactivation(all_alphas);
  examples_total = examples->size();
  for (int j = old; j < examples_total; ++j) {
    sum[j] = 0;
    at_bound[j] = 0;
  }
  std::vector<double> values(examples_total);
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    if (!(std::fabs(a) > is_zero)) continue;
    kernel_values->row_values(*examples, i, old, examples_total, values.data());
    for (int j = old; j < examples_total; ++j) sum[j] += values[j] * a;
  }
  kernel_values->end_reactivation();
  sum_alpha = 0;
}

int svm::convergence() {
  const long start = get_time();
  int result = 1;
  if (!biased) {
    lambda_eq = 0;
  } else {
    // The classifier meets its bounds exactly, so only the bounds
    // themselves are excluded. The regression treats anything within
    // is_zero of a bound as at the bound (its lambda does): counting such a
    // variable as free here would pull the estimate away from the one that
    // the working sets can ever reach, and training would never converge.
    const double upper = is_pattern ? Cneg : Cneg - is_zero;
    const double lower = is_pattern ? -Cpos : -Cpos + is_zero;
    double total = 0, estimate = 0;
    int n = 0;
    for (int i = 0; i < examples_total; ++i) {
      const double a = all_alphas[i];
      total += a;
      if (is_zero < a && a < upper) {
        estimate -= nabla(i);
        ++n;
      } else if (lower < a && a < -is_zero) {
        estimate += nabla(i);
        ++n;
      }
    }
    if (verbosity() > 3)
      std::cout << "lambda_eq = "
                << (n > 0 ? estimate / n : std::numeric_limits<double>::quiet_NaN()) << std::endl;
    if (n < 1) {
      lambda_eq = lambda_WS;
      if (verbosity() > 3)
        std::cout << "*** no SVs in convergence(), lambda_eq = " << lambda_eq << "." << std::endl;
    } else {
      lambda_eq = estimate / n;
    }
    if (target_count > 2) {
      if (target_count <= 20) {
        lambda_eq = lambda_WS;
        if (verbosity() > 4)
          std::cout << "Re-calculated lambda_eq from WS: " << lambda_eq << std::endl;
      } else {
        lambda_eq = ((target_count - 20) * lambda_WS + (40 - target_count) * lambda_eq) / 20;
        if (verbosity() > 4)
          std::cout << "Re-Re-calculated lambda from WS: " << lambda_eq << std::endl;
        if (target_count > 40 && working_set_size > 0) {
          const int i = working_set[target_count % working_set_size];
          lambda_eq = alpha_sign(i) < 1 ? nabla(i) : -nabla(i);
          if (verbosity() > 4)
            std::cout << "set lambda_eq to nabla(" << i << "): " << lambda_eq << std::endl;
        }
      }
    }
    if (std::fabs(total + sum_alpha) > convergence_epsilon) {
      project_to_constraint();
      if (verbosity() > 3)
        std::cout << "No convergence: equality constraint violated: |" << total + sum_alpha
                  << "| >> 0" << std::endl;
      result = 0;
    }
  }
  if (result && !multipliers_optimal()) result = 0;
  time_convergence += elapsed(start);
  return result;
}
