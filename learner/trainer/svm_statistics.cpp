#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/svm.h"

namespace {

// Number of decimal digits of a count; 0 counts as one digit.
int digits(long long x) {
  int d = 1;
  for (x = x < 0 ? -x : x; x >= 10; x /= 10) ++d;
  return d;
}

std::string pad(int width, long long x) {
  const int n = width - digits(x) - 1;
  return std::string(n > 0 ? n : 0, ' ');
}

}  // namespace

void svm::print_confusion_table(double positives, double true_pos, int negatives, int true_neg) {
  const long long total = static_cast<long long>(positives) + negatives;
  const int D = digits(total);
  const int W = D + 2;
  const std::string spaces(D, ' ');
  const std::string dashes(W, '-');
  const double false_neg = positives - true_pos;
  std::cout << std::endl;
  std::cout << "Predicted values:" << std::endl;
  std::cout << "   |" << spaces << "+  |" << spaces << "-" << std::endl;
  std::cout << "---+" << dashes << "-+-" << dashes << std::endl;
  std::cout << " + |  " << pad(D, static_cast<long long>(true_pos)) << true_pos << "  |  "
            << pad(D, static_cast<long long>(false_neg)) << false_neg << "    (true pos)"
            << std::endl;
  std::cout << " - |  " << pad(D, negatives - true_neg) << negatives - true_neg << "  |  "
            << pad(D, true_neg) << true_neg << "    (true neg)" << std::endl;
  std::cout << std::endl;
}

void svm::write_weight_file() {
  const int dim = examples->dim();
  std::vector<double> w(dim > 0 ? dim : 0, 0.0);
  for (int i = 0; i < examples->size(); ++i) {
    const double a = examples->get_alpha(i);
    const svm_example x = examples->get_example(i);
    for (int k = 0; k < x.length; ++k) {
      const int d = x.att[k].index;
      if (d >= 0 && d < dim) w[d] += a * x.att[k].value;
    }
  }
  if (const double* var = examples->get_var()) {
    for (int d = 0; d < dim; ++d) {
      if (var[d] != 0) w[d] /= var[d];
      if (var[dim] != 0) w[d] *= var[dim];
    }
  }
  std::FILE* f = std::fopen("wtest.dat", "wb");
  if (!f) {
    std::cout << "WARNING: could not write file wtest.dat" << std::endl;
    return;
  }
  for (int d = 0; d < dim; ++d) {
    const float value = static_cast<float>(w[d]);
    std::fwrite(&value, sizeof value, 1, f);
  }
  std::fclose(f);
}

void svm::print_time_table() {
  std::cout << "Time for learning:" << std::endl;
  std::cout << "init        : " << time_init / 100 << "s" << std::endl;
  std::cout << "optimizer   : " << time_optimize / 100 << "s" << std::endl;
  std::cout << "convergence : " << time_convergence / 100 << "s" << std::endl;
  std::cout << "update ws   : " << time_update / 100 << "s" << std::endl;
  std::cout << "calc ws     : " << time_calc / 100 << "s" << std::endl;
  std::cout << "=============" << std::endl;
  std::cout << "all         : " << time_all / 100 << "s" << std::endl;
}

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
std::vector<double> svm::predict_training_set() {
  const int n = examples_total;
  std::vector<double> sums(n, 0.0);
  std::vector<double> values(n);
  for (int j = 0; j < n; ++j) {
    const double a = examples->get_alpha(j);
    if (a == 0) continue;
    kernel_values->row_values(*examples, j, 0, n, values.data());
    for (int i = 0; i < n; ++i) sums[i] += a * values[i];
  }
  std::vector<double> predictions(n);
  for (int i = 0; i < n; ++i) predictions[i] = prediction_from_sum(sums[i]);
  return predictions;
}

svm_result svm::print_statistics() {
  svm_result r;
  const int v = verbosity();
  const int n = examples_total;
  const bool loo = parameters->loo_estim != 0;
  const bool classifier = is_pattern != 0;
  if (v > 1) std::cout << "----------------------------------------" << std::endl;
  if (n <= 0) {
    if (v >= 0) std::cout << "No training set given" << std::endl;
    r.loss = -1;
    return r;
  }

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

  if (convergence_epsilon <= parameters->convergence_epsilon && v > 1)
    std::cout << "The results are valid with an epsilon of " << convergence_epsilon
              << " on the KKT conditions." << std::endl;
  if (v > 1) {
    std::cout << "Average loss  : " << r.loss << " (loo-estim: " << r.pred_loss << ")" << std::endl;
    std::cout << "Avg. loss pos : " << r.loss_pos << "\t (" << tally.over_count << " occurences)"
              << std::endl;
    std::cout << "Avg. loss neg : " << r.loss_neg << "\t (" << tally.under_count << " occurences)"
              << std::endl;
    std::cout << "Mean absolute error : " << r.MAE << std::endl;
    std::cout << "Mean squared error  : " << r.MSE << std::endl;
    std::cout << "Support Vectors : " << svs << std::endl;
    std::cout << "Bounded SVs     : " << bsv << std::endl;
    std::cout << "min SV: " << min_alpha << std::endl;
    std::cout << "max SV: " << max_alpha << std::endl;
    std::cout << "|w| = " << std::sqrt(w2) << std::endl;
    std::cout << "max |x| = " << std::sqrt(max_K) << std::endl;
    std::cout << "VCdim <= " << r.VCdim << std::endl;
    print_special_statistics();
    if (classifier && !parameters->is_distribution) {
      if (loo) {
        std::cout << "performance (+estimators):" << std::endl;
        std::cout << "Accuracy  : " << r.accuracy << " (" << r.pred_accuracy << ")" << std::endl;
        std::cout << "Precision : " << r.precision << " (" << r.pred_precision << ")" << std::endl;
        std::cout << "Recall    : " << r.recall << " (" << r.pred_recall << ")" << std::endl;
      } else {
        std::cout << "performance :" << std::endl;
        std::cout << "Accuracy  : " << r.accuracy << std::endl;
        std::cout << "Precision : " << r.precision << std::endl;
        std::cout << "Recall    : " << r.recall << std::endl;
      }
      print_confusion_table(positives, tally.true_pos, negatives, tally.true_neg);
    }
  }
  write_weight_file();
  if (v > 1) print_time_table();
  return r;
}
