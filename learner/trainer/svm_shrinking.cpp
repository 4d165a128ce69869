#include <cmath>
#include <vector>

#include "kernels/kernel_cache.h"
#include "trainer/row_batch.h"
#include "trainer/decomposition_solver.h"
#include "trainer/variable_blocks.h"

namespace marlin {

namespace {

// Entries per block of the rebuilt sums at least: a product and a sum per
// row, about 5 ns an entry for ten rows on one thread against some 2.5 us
// for a fork and join of 4 to 8 threads on a quiet machine
// (bench/learner/scan_speed.cpp); a block should carry about two.
constexpr int min_rebuild_entries = 1024;

}  // namespace

void decomposition_solver::move_behind(int i, int last) {
  examples->swap(i, last);
  shrink_swaps.emplace_back(i, last);
  sum[i] = sum[last];
  at_bound[i] = at_bound[last];
}

void decomposition_solver::end_shrink(int last) {
  kernel_values->swap_all(shrink_swaps);
  kernel_values->deactivate(last, examples_total);
  examples_total = last;
}

void decomposition_solver::shrink() {
  if (to_shrink <= examples_total / 10) return;
  if (working_set_size < examples_total) {
    int last = examples_total;
    shrink_swaps.clear();
    for (int i = 0; i < last; ++i) {
      if (at_bound[i] < shrink_const) continue;
      sum_alpha += all_alphas[i];
      move_behind(i, --last);
      if (last <= working_set_size) break;
    }
    to_shrink = 0;
    end_shrink(last);
  }
  trace(3, "shrinked to ", examples_total, " variables");
}

// The variables come back with the multipliers they had when shrunk; their
// sums are rebuilt from the kernel values of every multiplier away from
// zero, while those of the active variables stayed exact.
void decomposition_solver::reset_shrinked() {
  const int old = examples_total;
  target_count = 0;
  kernel_values->begin_reactivation(all_alphas);
  examples_total = examples->size();
  for (int j = old; j < examples_total; ++j) {
    sum[j] = 0;
    at_bound[j] = 0;
  }
  // The rows of up to eight multipliers at a time, each still adding its
  // terms to the sums in the order of the multipliers; the sums in blocks
  // side by side.
  row_batch batch(examples_total);
  const variable_blocks blocks = blocks_of(examples_total - old, min_rebuild_entries);
  const auto add_batch = [&] {
    batch.compute(*kernel_values, *examples, examples_total);
    blocks.run([&](int, int from, int until) {
      for (int r = 0; r < batch.size(); ++r) {
        const double a = all_alphas[batch.example(r)];
        const double* values = batch.values(r);
        for (int j = old + from; j < old + until; ++j) sum[j] += values[j] * a;
      }
    });
    batch.clear();
  };
  for (int i = 0; i < examples_total; ++i) {
    if (!(std::fabs(all_alphas[i]) > is_zero)) continue;
    batch.add(i, old);
    if (batch.full()) add_batch();
  }
  add_batch();
  kernel_values->end_reactivation();
  sum_alpha = 0;
}

}  // namespace marlin
