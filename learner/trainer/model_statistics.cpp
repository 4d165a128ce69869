#include "trainer/model_statistics.h"

#include <cmath>
#include <vector>

#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/error_tally.h"
#include "trainer/variable_blocks.h"

namespace marlin {

namespace {

// What the statistics are computed from.
struct statistics_input {
  const svm_model& model;
  const decomposition_state& state;
  const std::vector<int>& sides;
  bool loo;         // the leave-one-out estimates are asked for
  bool classifier;  // classification targets
  double R2;        // the radius bound of the estimates
};

// What one pass over the training examples and their predictions sums up.
struct example_sums {
  error_tally tally;
  double min_alpha = 1e20, max_alpha = -1e20;
  double estimated = 0;  // the loss the leave-one-out estimate predicts, or the training loss
  int svs = 0, bsv = 0;
  int loo_pos = 0, loo_neg = 0;  // examples of each class the estimate counts as errors
};

// |w|^2 = sum_i alpha_i sum_i and the largest K(i,i) of a multiplier other than 0.
void norm_terms(const statistics_input& in, double& w2, double& max_K) {
  const decomposition_state& st = in.state;
  w2 = 0;
  max_K = 0;
  for (int i = 0; i < st.examples_total; ++i) {
    w2 += st.all_alphas[i] * st.sum[i];
    if (st.all_alphas[i] != 0) {
      const double k = in.model.values().value(i, i);
      if (k > max_K) max_K = k;
    }
  }
}

// The loss example i would have, with prediction p and target t, if it
// were left out of the training.
double left_out_loss(const statistics_input& in, int i, double p, double t) {
  const decomposition_state& st = in.state;
  const double a = st.all_alphas[i];
  const double radius = std::fabs(a) * (2 * in.model.values().value(i, i) + in.R2);
  const double shifted =
      in.sides[i] < 0 ? p + radius + 2 * st.epsilon_pos : p - (radius + 2 * st.epsilon_neg);
  return in.model.loss(shifted, t);
}

// The classifier's leave-one-out errors: a margin violation that the
// example's own multiplier could not make up.
void count_left_out_error(example_sums& s, double a, double p, double t, double R2) {
  if (t > 0) {
    const double xi = p <= 1 ? 1 - p : 0;
    if (2 * a * R2 + xi >= 1) ++s.loo_pos;
  } else {
    const double xi = p >= -1 ? p + 1 : 0;
    if (-2 * a * R2 + xi >= 1) ++s.loo_neg;
  }
}

example_sums sum_over_examples(const statistics_input& in, const std::vector<double>& predictions) {
  const decomposition_state& st = in.state;
  const example_set& examples = in.model.training_set();
  example_sums s;
  for (int i = 0; i < st.examples_total; ++i) {
    const double a = st.all_alphas[i];
    const double p = predictions[i];
    const double t = examples.unscale_y(st.all_ys[i]);
    const double l = in.model.loss(p, t);
    if (a < s.min_alpha) s.min_alpha = a;
    if (a > s.max_alpha) s.max_alpha = a;
    s.tally.add(in.model, p, t);
    if (!in.loo)
      s.estimated += l;
    else if (std::fabs(a) > st.is_zero)
      s.estimated += left_out_loss(in, i, p, t);
    if (std::fabs(a) > st.is_zero) {
      ++s.svs;
      if (a - st.Cneg >= -st.is_zero || a + st.Cpos <= st.is_zero) ++s.bsv;
    }
    if (in.classifier) count_left_out_error(s, a, p, t, in.R2);
  }
  return s;
}

// The estimated rates: leave-one-out ones, the training rates without it,
// -1 for a machine that is no classifier.
void fill_predicted_rates(const statistics_input& in, const example_sums& s, svm_result& r) {
  if (!in.classifier) {
    r.pred_accuracy = r.pred_precision = r.pred_recall = -1;
    return;
  }
  if (!in.loo) {
    r.pred_accuracy = r.accuracy;
    r.pred_precision = r.precision;
    r.pred_recall = r.recall;
    return;
  }
  const int positives = s.tally.positives, negatives = s.tally.negatives;
  const int loo_pos = s.loo_pos, loo_neg = s.loo_neg;
  r.pred_accuracy = 1 - static_cast<double>(loo_pos + loo_neg) / (positives + negatives);
  r.pred_precision = static_cast<double>(positives - loo_pos) / (positives - loo_pos + loo_neg);
  r.pred_recall = 1 - static_cast<double>(loo_pos) / positives;
}

}  // namespace

double loo_radius2(const svm_model& model, int n) {
  kernel_cache& values = model.values();
  double r2 = 0;
  for (int k = 0; k < n; ++k) {
    const double kk = values.value(k, k);
    for (int l = 0; l < n; ++l) {
      const double d = kk - values.value(l, k);
      if (d > r2) r2 = d;
    }
  }
  return r2;
}

training_statistics compute_statistics(const svm_model& model, const decomposition_state& state,
                                       const variable_blocks& blocks,
                                       const std::vector<int>& sides) {
  const parameter_set& p = model.settings();
  const int n = state.examples_total;
  statistics_input in{model, state, sides, p.loo_estim != 0, state.is_pattern != 0, 0};
  double w2 = 0, max_K = 0;
  norm_terms(in, w2, max_K);
  in.R2 = in.loo ? loo_radius2(model, n) : max_K;
  const example_sums sums = sum_over_examples(in, model.predict_training_set(blocks));

  training_statistics s;
  svm_result& r = s.result;
  sums.tally.fill(r, n, in.classifier);
  r.VCdim = w2 * max_K + 1;
  r.pred_loss = in.loo ? sums.estimated / n : r.loss;
  r.number_svs = sums.svs;
  r.number_bsv = sums.bsv;
  fill_predicted_rates(in, sums, r);

  s.reached_epsilon = state.convergence_epsilon;
  s.within_requested = state.convergence_epsilon <= p.convergence_epsilon;
  s.over_count = sums.tally.over_count;
  s.under_count = sums.tally.under_count;
  s.min_alpha = sums.min_alpha;
  s.max_alpha = sums.max_alpha;
  s.w_norm = std::sqrt(w2);
  s.max_x = std::sqrt(max_K);
  s.positives = sums.tally.positives;
  s.negatives = sums.tally.negatives;
  s.true_pos = sums.tally.true_pos;
  s.true_neg = sums.tally.true_neg;
  s.loo = in.loo;
  s.performance = in.classifier && !p.is_distribution;
  return s;
}

}  // namespace marlin
