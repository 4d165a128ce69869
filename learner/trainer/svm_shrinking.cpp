#include <cmath>
#include <vector>

#include "kernels/kernel_cache.h"
#include "trainer/svm.h"

void svm::shrink() {
  if (to_shrink <= examples_total / 10) return;
  if (working_set_size < examples_total) {
    int last = examples_total;
    shrink_swaps.clear();
    for (int i = 0; i < last; ++i) {
      if (at_bound[i] < shrink_const) continue;
      sum_alpha += all_alphas[i];
      --last;
      examples->swap(i, last);
      shrink_swaps.emplace_back(i, last);
      sum[i] = sum[last];
      at_bound[i] = at_bound[last];
      if (last <= working_set_size) break;
    }
    to_shrink = 0;
    kernel_values->swap_all(shrink_swaps);
    kernel_values->deactivate(last, examples_total);
    examples_total = last;
  }
  trace(3, "shrinked to ", examples_total, " variables");
}

// The variables come back with the multipliers they had when shrunk; their
// sums are rebuilt from the kernel values of every multiplier away from
// zero, while those of the active variables stayed exact.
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
