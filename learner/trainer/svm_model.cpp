#include <algorithm>
#include <vector>

#include "common/thread_pool.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/error_tally.h"
#include "trainer/row_batch.h"
#include "trainer/svm_model.h"
#include "trainer/variable_blocks.h"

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
  if (!pool || pool->size() < 2 || !k.rows_in_parallel() || n < 2 ||
      static_cast<long long>(n) * static_cast<long long>(terms.size()) < min_parallel_values)
    return false;
  sums.assign(n, 0.0);
  const int blocks = std::min(n, 4 * pool->size());
  const bool symmetric = k.has_symmetric_values();
  pool->run(blocks, [&](int b) {
    const int from = static_cast<int>(static_cast<long long>(n) * b / blocks);
    const int until = static_cast<int>(static_cast<long long>(n) * (b + 1) / blocks);
    std::vector<double> values(static_cast<std::size_t>(train.size()));
    for (int e = from; e < until; ++e) {
      const svm_example x = xs.get_example(e);
      if (symmetric) {
        k.calc_many(x, train, terms.data(), static_cast<int>(terms.size()), values.data());
      } else {
        for (const int i : terms) values[i] = k.calc(train.get_example(i), x);
      }
      double s = 0;
      for (const int i : terms) s += weight(i) * values[i];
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

double svm_model::predict(svm_example x) {
  take_terms(*examples, terms_total, predict_terms);
  predict_values.resize(terms_total);
  kernel_values->values_against(*examples, x, predict_terms, predict_values.data());
  double s = 0;
  for (const int i : predict_terms) s += examples->get_alpha(i) * predict_values[i];
  return prediction_from_sum(s);
}

double svm_model::prediction_from_sum(double s) const {
  double result = examples->unscale_y(examples->get_b() + s);
  if (parameters->use_min_prediction && result < parameters->min_prediction)
    result = parameters->min_prediction;
  return result;
}

double svm_model::predict(int i) { return predict(examples->get_example(i)); }

void svm_model::predict(example_set* to_predict) {
  take_terms(*examples, terms_total, predict_terms);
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
}

// Multiplier by multiplier, each adding its term to every example's sum:
// the sums receive their terms in the same order as in predict, and the
// values of one multiplier are one row of the kernel's store.
// The sums are taken in blocks of examples side by side, each in that order.
std::vector<double> svm_model::predict_training_set(const variable_blocks& blocks) const {
  const int n = terms_total;
  std::vector<double> sums(n, 0.0);
  row_batch batch(n);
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

double svm_model::loss(double prediction, double target) const {
  const parameter_set& p = *parameters;
  double e = prediction - target;
  if (p.is_pattern && ((prediction > 0 && target > 0) || (prediction <= 0 && target <= 0))) e = 0;
  if (e > p.epsilon_pos) {
    const double d = e - p.epsilon_pos;
    return p.quadraticLoss_pos ? costs.Lpos * d * d : costs.Lpos * d;
  }
  if (e < -p.epsilon_neg) {
    const double d = -e - p.epsilon_neg;
    return p.quadraticLoss_neg ? costs.Lneg * d * d : costs.Lneg * d;
  }
  return 0;
}

svm_result svm_model::test(example_set* test_examples) {
  error_tally tally;
  const int n = test_examples->size();
  take_terms(*examples, terms_total, predict_terms);
  std::vector<double> sums;
  const auto alpha = [this](int i) { return examples->get_alpha(i); };
  const bool parallel = parallel_sums(*kernel, *examples, predict_terms, alpha, *test_examples, sums);
  for (int k = 0; k < n; ++k) {
    const double p =
        parallel ? prediction_from_sum(sums[k]) : predict(test_examples->get_example(k));
    const double t = examples->unscale_y(test_examples->get_y(k));
    tally.add(*this, p, t);
  }
  svm_result r;
  tally.fill(r, n, parameters->is_pattern != 0);
  r.number_svs = 0;
  r.number_bsv = 0;
  return r;
}

}  // namespace marlin
