#include <cmath>
#include <iostream>
#include <vector>

#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/statistics_printer.h"
#include "trainer/row_batch.h"
#include "trainer/svm.h"
#include "trainer/variable_blocks.h"

namespace marlin {

namespace {

// Entries per block of the training-set sums at least: a product and a sum per
// row, about 5 ns an entry for ten rows on one thread against some 2.5 us
// for a fork and join of 4 to 8 threads on a quiet machine
// (bench/learner/scan_speed.cpp); a block should carry about two.
constexpr int min_sum_entries = 1024;

}  // namespace

// The largest K(k,k) - K(l,k) over all pairs: the loo radius bound.
double svm::loo_radius2() {
  double r2 = 0;
  for (int k = 0; k < examples_total; ++k) {
    const double kk = kernel_values->value(k, k);
    for (int l = 0; l < examples_total; ++l) {
      const double d = kk - kernel_values->value(l, k);
      if (d > r2) r2 = d;
    }
  }
  return r2;
}

// Multiplier by multiplier, each adding its term to every example's sum:
// the sums receive their terms in the same order as in predict, and the
// values of one multiplier are one row of the kernel's store.
// The sums are taken in blocks of examples side by side, each in that order.
std::vector<double> svm::predict_training_set() {
  const int n = examples_total;
  std::vector<double> sums(n, 0.0);
  row_batch batch(n);
  const variable_blocks blocks = blocks_of(n, min_sum_entries);
  const auto add_batch = [&] {
    batch.compute(*kernel_values, *examples, n);
    blocks.run([&](int, int from, int until) {
      for (int r = 0; r < batch.size(); ++r) {
        const double a = examples->get_alpha(batch.example(r));
        const double* values = batch.values(r);
        for (int i = from; i < until; ++i) sums[i] += a * values[i];
      }
    });
    batch.clear();
  };
  for (int j = 0; j < n; ++j) {
    if (examples->get_alpha(j) == 0) continue;
    batch.add(j, 0);
    if (batch.full()) add_batch();
  }
  add_batch();
  std::vector<double> predictions(n);
  for (int i = 0; i < n; ++i) predictions[i] = prediction_from_sum(sums[i]);
  return predictions;
}

training_statistics svm::compute_statistics() {
  training_statistics s;
  svm_result& r = s.result;
  const int n = examples_total;
  const bool loo = parameters->loo_estim != 0;
  const bool classifier = is_pattern != 0;

  double w2 = 0, max_K = 0;
  for (int i = 0; i < n; ++i) {
    w2 += all_alphas[i] * sum[i];
    if (all_alphas[i] != 0) {
      const double k = kernel_values->value(i, i);
      if (k > max_K) max_K = k;
    }
  }
  const double R2 = loo ? loo_radius2() : max_K;

  error_tally tally;
  double min_alpha = 1e20, max_alpha = -1e20, estimated = 0;
  int svs = 0, bsv = 0, loo_pos = 0, loo_neg = 0;
  const std::vector<double> predictions = predict_training_set();
  for (int i = 0; i < n; ++i) {
    const double a = all_alphas[i];
    const double p = predictions[i];
    const double t = examples->unscale_y(all_ys[i]);
    const double l = loss(p, t);
    if (a < min_alpha) min_alpha = a;
    if (a > max_alpha) max_alpha = a;
    tally.add(*this, p, t);
    if (!loo) {
      estimated += l;
    } else if (std::fabs(a) > is_zero) {
      const double radius = std::fabs(a) * (2 * kernel_values->value(i, i) + R2);
      const double shifted =
          alpha_sign(i) < 0 ? p + radius + 2 * epsilon_pos : p - (radius + 2 * epsilon_neg);
      estimated += loss(shifted, t);
    }
    if (std::fabs(a) > is_zero) {
      ++svs;
      if (a - Cneg >= -is_zero || a + Cpos <= is_zero) ++bsv;
    }
    if (classifier) {
      if (t > 0) {
        const double xi = p <= 1 ? 1 - p : 0;
        if (2 * a * R2 + xi >= 1) ++loo_pos;
      } else {
        const double xi = p >= -1 ? p + 1 : 0;
        if (-2 * a * R2 + xi >= 1) ++loo_neg;
      }
    }
  }

  tally.fill(r, n, classifier);
  r.VCdim = w2 * max_K + 1;
  r.pred_loss = loo ? estimated / n : r.loss;
  r.number_svs = svs;
  r.number_bsv = bsv;
  const int positives = tally.positives, negatives = tally.negatives;
  if (classifier) {
    if (loo) {
      r.pred_accuracy = 1 - static_cast<double>(loo_pos + loo_neg) / (positives + negatives);
      r.pred_precision = static_cast<double>(positives - loo_pos) / (positives - loo_pos + loo_neg);
      r.pred_recall = 1 - static_cast<double>(loo_pos) / positives;
    } else {
      r.pred_accuracy = r.accuracy;
      r.pred_precision = r.precision;
      r.pred_recall = r.recall;
    }
  } else {
    r.pred_accuracy = r.pred_precision = r.pred_recall = -1;
  }

  s.reached_epsilon = convergence_epsilon;
  s.within_requested = convergence_epsilon <= parameters->convergence_epsilon;
  s.over_count = tally.over_count;
  s.under_count = tally.under_count;
  s.min_alpha = min_alpha;
  s.max_alpha = max_alpha;
  s.w_norm = std::sqrt(w2);
  s.max_x = std::sqrt(max_K);
  s.positives = positives;
  s.negatives = negatives;
  s.true_pos = tally.true_pos;
  s.true_neg = tally.true_neg;
  s.loo = loo;
  s.performance = classifier && !parameters->is_distribution;
  return s;
}

svm_result svm::print_statistics() {
  trace(1, "----------------------------------------");
  if (examples_total <= 0) {
    trace(-1, "No training set given");
    svm_result r;
    r.loss = -1;
    return r;
  }
  const training_statistics s = compute_statistics();
  if (traces(1)) {
    print_statistics_head(s);
    print_special_statistics();
    print_statistics_tail(s);
  }
  return s.result;
}

}  // namespace marlin
