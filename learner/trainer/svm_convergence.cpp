#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <typeinfo>
#include <vector>

#include "common/clock.h"
#include "parameters/parameter_set.h"
#include "kernels/kernel.h"
#include "kernels/kernel_memo.h"
#include "kernels/kernel_radial.h"
#include "kernels/sparse_walk.h"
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
      kernel->swap(i, last);
      sum[i] = sum[last];
      at_bound[i] = at_bound[last];
      if (last <= working_set_size) break;
    }
    to_shrink = 0;
    save_shrunk_columns(last, examples_total);
    examples_total = last;
    kernel->set_examples_size(examples_total);
  }
  if (verbosity() > 3) std::cout << "shrinked to " << examples_total << " variables" << std::endl;
}

// Kept or cached kernel values may stand in for calc only for the set the
// kernel is bound to, and only for the kernels whose rows are calc values.
bool svm::reuses_kernel_values() const {
  return kernel->get_examples() == examples && kernel_rows_are_calc(*kernel);
}

// Whether the kernel's memo keeps every value computed for this set; the
// values would then be kept twice.
bool svm::memo_keeps_all() const {
  if (kernel->get_examples() != examples) return false;
  const kernel_memo* memo = usable_memo(*kernel);
  return memo && memo->covers_all();
}

// When the cache is about to be rebuilt for fewer examples (it held the
// whole matrix), its rows lose the columns of the examples shrunk now;
// reset_shrinked needs those values again, so they are saved first.
void svm::save_shrunk_columns(int from, int to) {
  if (from >= to || !reuses_kernel_values() || memo_keeps_all() ||
      from >= kernel->get_examples_size())
    return;
  // The slot count the cache will compute for `from` examples.
  const std::int64_t budget = kernel->get_budget();
  const std::int64_t affordable = budget / (8 * static_cast<std::int64_t>(from) + 12);
  const std::int64_t slots = affordable < from ? affordable : from;
  if (slots >= kernel->get_rows_count()) return;
  saved_columns.save(*kernel, *examples, from, to, budget / 4);
}

// Keeps the cached rows of the multipliers that the statistics will need:
// growing the cache back to the whole set may drop them all.
void svm::keep_cached_rows(int total) {
  reused_K.clear();
  if (!reuses_kernel_values() || memo_keeps_all()) return;
  reused_K.begin(*examples, total);
  const int length = std::min(kernel->get_examples_size(), total);
  for (int i = 0; i < total; ++i) {
    if (all_alphas[i] == 0) continue;
    const double* cached = peek_cached_row(*kernel, i);
    if (!cached) continue;
    double* kept = reused_K.add_row(i, kernel->get_budget() / 4);
    if (!kept) return;
    std::copy(cached, cached + length, kept);
    reused_K.set_valid(i, 0, length);
  }
}

void svm::reset_shrinked() {
  const int old = examples_total;
  const int total = examples->size();
  target_count = 0;
  keep_cached_rows(total);
  examples_total = total;
  kernel->set_examples_size(examples_total);
  for (int j = old; j < examples_total; ++j) {
    sum[j] = 0;
    at_bound[j] = 0;
  }
  const bool keep = reuses_kernel_values() && !memo_keeps_all();
  const auto* radial = typeid(*kernel) == typeid(kernel_radial)
                           ? static_cast<const kernel_radial*>(kernel)
                           : nullptr;
  kernel_memo* memo = kernel->get_examples() == examples ? usable_memo(*kernel) : nullptr;
  std::vector<double> values(examples_total);
  std::vector<char> have(examples_total, 0);
  std::vector<int> missing;
  for (int i = 0; i < examples_total; ++i) {
    const double a = all_alphas[i];
    if (!(std::fabs(a) > is_zero)) continue;
    // A kept row already holds K(i, j) up to `known`; a kept row of j may
    // hold K(j, i), the same value for these kernels. The rest is computed
    // and kept for the statistics.
    int from = 0, known = 0;
    double* kept = reused_K.row(i, &from, &known);
    if (!kept && keep) {
      kept = reused_K.add_row(i, kernel->get_budget() / 4);
      from = known = old;
    }
    missing.clear();
    // The kept row and the memo first (the cheapest look-ups), then the
    // saved columns and the other kept rows; all hold the same doubles.
    const double* memo_values = nullptr;
    const unsigned char* memo_known = nullptr;
    const int* memo_ids = nullptr;
    if (memo && !memo->row_view(i, &memo_values, &memo_known, &memo_ids)) memo_values = nullptr;
    const int memo_count = memo ? memo->bound_count() : 0;
    int unknown = 0;
    for (int j = old; j < examples_total; ++j) {
      have[j] = 1;
      if (kept && j < known) {
        values[j] = kept[j];
      } else if (memo_values && j < memo_count && memo_ids[j] >= 0 && memo_known[memo_ids[j]]) {
        values[j] = memo_values[memo_ids[j]];
      } else {
        have[j] = 0;
        ++unknown;
      }
    }
    if (unknown > 0 && keep)
      saved_columns.fill(*examples, i, old, examples_total, values.data(), have);
    for (int j = old; unknown > 0 && j < examples_total; ++j) {
      if (have[j]) continue;
      int f = 0, t = 0;
      const double* other = keep ? reused_K.row(j, &f, &t) : nullptr;
      if (other && f <= i && i < t)
        values[j] = other[i];
      else
        missing.push_back(j);
    }
    if (radial) {
      radial_values(radial->gamma, examples->get_example(i), *examples, missing.data(),
                    static_cast<int>(missing.size()), values.data());
      if (memo)
        for (const int j : missing) memo->put(i, j, values[j]);
    } else {
      for (const int j : missing) values[j] = kernel->calculate_K(i, j);
    }
    for (int j = old; j < examples_total; ++j) {
      if (kept) kept[j] = values[j];
      sum[j] += values[j] * a;
    }
    if (kept) reused_K.set_valid(i, std::min(from, old), examples_total);
  }
  saved_columns.clear();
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
