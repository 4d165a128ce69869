/*
 * Turns a trained machine's multipliers into predictions, losses and test statistics. The training
 * examples with nonzero multipliers are gathered first; their weighted kernel sum then gets the
 * bias, is unscaled and is held above an optional minimum. Whole sets try the thread pool first
 * and fall back to one example at a time, both routes ending in prediction_from_sum. Testing feeds
 * each prediction and its target to a tally, which is averaged at the end.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/console.h"
#include "common/result_file.h"
#include "common/thread_pool.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/svm.h"

namespace marlin {

namespace {

// Fewer kernel values than this in a whole set are predicted on one
// thread: another thread would not gain.
constexpr long long min_parallel_values = 1 << 15;

// sums[k] = sum over the terms i, in their order, of weight(i) * K(example
// i of train, example k of xs), the examples of xs in blocks side by side.
// The values are those values_against gives (calc_many for kernels with
// symmetric values, calc(example i, x) for the others), without the memo,
// which only ever holds the same doubles. False when one thread would do.
template <class Weight>
bool parallel_sums(bound_kernel& k, const example_set& train, const std::vector<int>& terms,
                   Weight weight, const example_set& xs, std::vector<double>& sums) {
  thread_pool* pool = k.cache().pool();
  const int n = xs.size();
  // The cost is examples times terms: 100 examples against 300 terms make 30000 values, under
  // 32768, so the caller's loop does the work. The product is widened first because two ints could
  // overflow.
  if (!pool || pool->size() < 2 || !k.rows_in_parallel() || n < 2 ||
      static_cast<long long>(n) * static_cast<long long>(terms.size()) < min_parallel_values)
    return false;
  sums.assign(n, 0.0);
  // Several blocks per thread let quick threads take up more work; the cap at n keeps blocks from
  // being empty.
  const int blocks = std::min(n, 4 * pool->size());
  const bool symmetric = k.has_symmetric_values();
  pool->run(blocks, [&](int b) {
    // Neighbouring blocks share a boundary, so no example is skipped or done twice: with n = 20
    // and 8 blocks, block 1 covers 2 to 4 and block 2 starts at 5.
    const int from = static_cast<int>(static_cast<long long>(n) * b / blocks);
    const int until = static_cast<int>(static_cast<long long>(n) * (b + 1) / blocks);
    // Local to the block so that threads do not share it, and sized by the training set because
    // entries are looked up by training index, not by position in terms.
    std::vector<double> values(static_cast<std::size_t>(train.size()));
    for (int e = from; e < until; ++e) {
      const svm_example x = xs.get_example(e);
      if (symmetric) {
        k.calc_many(x, train, terms.data(), static_cast<int>(terms.size()), values.data());
      } else {
        for (const int i : terms) values[i] = k.calc(train.get_example(i), x);
      }
      double s = 0;
      // Adding in the order of terms keeps the rounding independent of how the blocks are divided.
      for (const int i : terms) s += weight(i) * values[i];
      // Each example has its own slot, so the blocks write without a lock.
      sums[e] = s;
    }
  });
  return true;
}

// The examples with a multiplier: the terms of every prediction.
void take_terms(const example_set& set, int total, std::vector<int>& terms) {
  terms.clear();
  for (int i = 0; i < total; ++i)
    if (set.get_alpha(i) != 0) terms.push_back(i);
}

}  // namespace

double svm::predict(svm_example x) {
  take_terms(*examples, examples_total, predict_terms);
  // Indexed by training example, like the multipliers, hence the full size even when few terms
  // exist.
  predict_values.resize(examples_total);
  kernel_values->values_against(*examples, x, predict_terms, predict_values.data());
  double s = 0;
  for (const int i : predict_terms) s += examples->get_alpha(i) * predict_values[i];
  return prediction_from_sum(s);
}

double svm::prediction_from_sum(double s) {
  // The bias is on the scale of the kernel sum, so it is added before unscaling; the minimum below
  // applies to the unscaled value.
  double result = examples->unscale_y(examples->get_b() + s);
  if (parameters->use_min_prediction && result < parameters->min_prediction)
    result = parameters->min_prediction;
  return result;
}

double svm::predict(int i) { return predict(examples->get_example(i)); }

void svm::predict(example_set* to_predict) {
  test_set = to_predict;
  take_terms(*examples, examples_total, predict_terms);
  std::vector<double> sums;
  const auto alpha = [this](int i) { return examples->get_alpha(i); };
  if (parallel_sums(*kernel, *examples, predict_terms, alpha, *to_predict, sums)) {
    for (int k = 0; k < to_predict->size(); ++k) to_predict->set_y(k, prediction_from_sum(sums[k]));
  } else {
    for (int k = 0; k < to_predict->size(); ++k)
      to_predict->set_y(k, predict(to_predict->get_example(k)));
  }
  to_predict->set_has_y();
  to_predict->set_b(examples->get_b());
  trace(3, "Prediction generated");
}

double svm::loss(double prediction, double target) {
  const parameter_set& p = *parameters;
  double e = prediction - target;
  // For a classifier a correct sign costs nothing, however far the value is from the target. A
  // prediction of exactly 0 counts as negative.
  if (is_pattern && ((prediction > 0 && target > 0) || (prediction <= 0 && target <= 0))) e = 0;
  if (e > p.epsilon_pos) {
    // Only the part beyond the tolerance is charged: e = 0.5 with epsilon_pos = 0.1 and Lpos = 2
    // costs 0.8 linearly, or 0.32 quadratically.
    const double d = e - p.epsilon_pos;
    return p.quadraticLoss_pos ? costs.Lpos * d * d : costs.Lpos * d;
  }
  if (e < -p.epsilon_neg) {
    const double d = -e - p.epsilon_neg;
    return p.quadraticLoss_neg ? costs.Lneg * d * d : costs.Lneg * d;
  }
  return 0;
}

void svm::error_tally::add(svm& machine, double p, double t) {
  const parameter_set& params = *machine.parameters;
  const double l = machine.loss(p, t);
  const double diff = t - p;
  loss += l;
  absolute += diff < 0 ? -diff : diff;
  squared += diff * diff;
  // Splits by direction with the same tolerances as loss; predictions within them enter neither
  // average.
  if (p - params.epsilon_pos > t) {
    over += l;
    ++over_count;
  } else if (p + params.epsilon_neg < t) {
    under += l;
    ++under_count;
  }
  if (t > 0) {
    ++positives;
    if (p > 0) ++true_pos;
  } else {
    ++negatives;
    if (p <= 0) ++true_neg;
  }
}

void svm::error_tally::fill(svm_result& r, int n, bool classifier) const {
  r.loss = loss / n;
  r.MAE = absolute / n;
  r.MSE = squared / n;
  r.loss_pos = over_count > 0 ? over / over_count : 0;
  r.loss_neg = under_count > 0 ? under / under_count : 0;
  if (classifier) {
    // With 8 positives of which 6 are found, and 10 negatives of which 9 are found, accuracy is
    // 15/18, precision 6/7 and recall 6/8; negatives - true_neg is the false positives.
    r.accuracy = static_cast<double>(true_pos + true_neg) / (positives + negatives);
    r.precision = static_cast<double>(true_pos) / (true_pos + negatives - true_neg);
    r.recall = static_cast<double>(true_pos) / positives;
  } else {
    // -1 marks the classification figures as not applicable to regression.
    r.accuracy = r.precision = r.recall = -1;
  }
}

svm_result svm::test(example_set* test_examples, int write_accuracy_file) {
  test_set = test_examples;
  error_tally tally;
  const int n = test_examples->size();
  take_terms(*examples, examples_total, predict_terms);
  std::vector<double> sums;
  const auto alpha = [this](int i) { return examples->get_alpha(i); };
  const bool parallel = parallel_sums(*kernel, *examples, predict_terms, alpha, *test_examples, sums);
  for (int k = 0; k < n; ++k) {
    const double p =
        parallel ? prediction_from_sum(sums[k]) : predict(test_examples->get_example(k));
    // Targets are unscaled by the training set, as predictions are, so the two compare in the same
    // units.
    const double t = examples->unscale_y(test_examples->get_y(k));
    tally.add(*this, p, t);
  }
  svm_result r;
  tally.fill(r, n, is_pattern != 0);
  r.number_svs = 0;
  r.number_bsv = 0;
  if (write_accuracy_file && is_pattern) {
    char text[64];
    std::snprintf(text, sizeof text, "%f\n", r.accuracy);
    result_file file("accuracy.dat");
    file.stream() << text;
    // A failed write is reported and counted, but the statistics are still returned.
    if (!file.commit()) {
      console() << "WARNING: could not write file accuracy.dat" << std::endl;
      ++unwritten_files_;
    }
  }
  return r;
}

}  // namespace marlin
