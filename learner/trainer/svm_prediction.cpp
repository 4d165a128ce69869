#include <cstdio>

#include "common/result_file.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/svm.h"

double svm::predict(svm_example x) {
  predict_terms.clear();
  for (int i = 0; i < examples_total; ++i)
    if (examples->get_alpha(i) != 0) predict_terms.push_back(i);
  predict_values.resize(examples_total);
  kernel_values->values_against(*examples, x, predict_terms, predict_values.data());
  double s = 0;
  for (const int i : predict_terms) s += examples->get_alpha(i) * predict_values[i];
  return prediction_from_sum(s);
}

double svm::prediction_from_sum(double s) {
  double result = examples->unscale_y(examples->get_b() + s);
  if (parameters->use_min_prediction && result < parameters->min_prediction)
    result = parameters->min_prediction;
  return result;
}

double svm::predict(int i) { return predict(examples->get_example(i)); }

void svm::predict(example_set* to_predict) {
  test_set = to_predict;
  for (int k = 0; k < to_predict->size(); ++k)
    to_predict->set_y(k, predict(to_predict->get_example(k)));
  to_predict->set_has_y();
  to_predict->set_b(examples->get_b());
  trace(3, "Prediction generated");
}

double svm::loss(double prediction, double target) {
  const parameter_set& p = *parameters;
  double e = prediction - target;
  if (is_pattern && ((prediction > 0 && target > 0) || (prediction <= 0 && target <= 0))) e = 0;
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

void svm::error_tally::add(svm& machine, double p, double t) {
  const parameter_set& params = *machine.parameters;
  const double l = machine.loss(p, t);
  const double diff = t - p;
  loss += l;
  absolute += diff < 0 ? -diff : diff;
  squared += diff * diff;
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
    r.accuracy = static_cast<double>(true_pos + true_neg) / (positives + negatives);
    r.precision = static_cast<double>(true_pos) / (true_pos + negatives - true_neg);
    r.recall = static_cast<double>(true_pos) / positives;
  } else {
    r.accuracy = r.precision = r.recall = -1;
  }
}

svm_result svm::test(example_set* test_examples, int write_accuracy_file) {
  test_set = test_examples;
  error_tally tally;
  const int n = test_examples->size();
  for (int k = 0; k < n; ++k) {
    const double p = predict(test_examples->get_example(k));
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
    if (!file.commit()) {
      std::cout << "WARNING: could not write file accuracy.dat" << std::endl;
      ++unwritten_files_;
    }
  }
  return r;
}
