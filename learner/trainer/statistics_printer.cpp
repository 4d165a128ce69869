/*
 * Writes the results of a training to the console as fixed text: a head with losses, support
 * vector counts and norms, a tail with the performance rates and the confusion table, and a table
 * of phase times. The functions keep no state and take their figures from the arguments. Small
 * helpers count digits and supply blanks, so that the confusion table widens with its total.
 */
#include "trainer/statistics_printer.h"

#include <iostream>
#include <string>

#include "common/console.h"

namespace marlin {

namespace {

// Number of decimal digits of a count; 0 counts as one digit.
int digits(long long x) {
  // Each division that starts from 10 or more adds a digit: 1000 passes through 100 and 10 to 1
  // and gives 4.
  int d = 1;
  for (x = x < 0 ? -x : x; x >= 10; x /= 10) ++d;
  return d;
}

// Blanks that bring x to width - 1 columns: at width 3, 7 gets one and 42 none. The clamp at 0 is
// needed because a negative count would become a huge unsigned length in std::string.
std::string pad(int width, long long x) {
  const int n = width - digits(x) - 1;
  return std::string(n > 0 ? n : 0, ' ');
}

}  // namespace

void print_statistics_head(const training_statistics& s) {
  const svm_result& r = s.result;
  if (s.within_requested)
    console() << "The results are valid with an epsilon of " << s.reached_epsilon
              << " on the KKT conditions." << std::endl;
  console() << "Average loss  : " << r.loss << " (loo-estim: " << r.pred_loss << ")" << std::endl;
  console() << "Avg. loss pos : " << r.loss_pos << "\t (" << s.over_count << " occurences)"
            << std::endl;
  console() << "Avg. loss neg : " << r.loss_neg << "\t (" << s.under_count << " occurences)"
            << std::endl;
  console() << "Mean absolute error : " << r.MAE << std::endl;
  console() << "Mean squared error  : " << r.MSE << std::endl;
  console() << "Support Vectors : " << r.number_svs << std::endl;
  console() << "Bounded SVs     : " << r.number_bsv << std::endl;
  console() << "min SV: " << s.min_alpha << std::endl;
  console() << "max SV: " << s.max_alpha << std::endl;
  console() << "|w| = " << s.w_norm << std::endl;
  console() << "max |x| = " << s.max_x << std::endl;
  console() << "VCdim <= " << r.VCdim << std::endl;
}

void print_statistics_tail(const training_statistics& s) {
  if (!s.performance) return;
  const svm_result& r = s.result;
  // With loo set, each rate is followed by its estimate in parentheses; the confusion table closes
  // both forms.
  if (s.loo) {
    console() << "performance (+estimators):" << std::endl;
    console() << "Accuracy  : " << r.accuracy << " (" << r.pred_accuracy << ")" << std::endl;
    console() << "Precision : " << r.precision << " (" << r.pred_precision << ")" << std::endl;
    console() << "Recall    : " << r.recall << " (" << r.pred_recall << ")" << std::endl;
  } else {
    console() << "performance :" << std::endl;
    console() << "Accuracy  : " << r.accuracy << std::endl;
    console() << "Precision : " << r.precision << std::endl;
    console() << "Recall    : " << r.recall << std::endl;
  }
  print_confusion_table(s.positives, s.true_pos, s.negatives, s.true_neg);
}

// Rows are true classes, columns predicted ones. The wrong counts are derived: 10 positives with 8
// recognised and 90 negatives with 85 recognised give the rows 8, 2 and 5, 85, and D = 3 from the
// total of 100.
void print_confusion_table(double positives, double true_pos, int negatives, int true_neg) {
  // Summing in long long keeps two large counts from overflowing int.
  const long long total = static_cast<long long>(positives) + negatives;
  const int D = digits(total);
  const int W = D + 2;
  const std::string spaces(D, ' ');
  const std::string dashes(W, '-');
  const double false_neg = positives - true_pos;
  console() << std::endl;
  console() << "Predicted values:" << std::endl;
  console() << "   |" << spaces << "+  |" << spaces << "-" << std::endl;
  console() << "---+" << dashes << "-+-" << dashes << std::endl;
  console() << " + |  " << pad(D, static_cast<long long>(true_pos)) << true_pos << "  |  "
            << pad(D, static_cast<long long>(false_neg)) << false_neg << "    (true pos)"
            << std::endl;
  console() << " - |  " << pad(D, negatives - true_neg) << negatives - true_neg << "  |  "
            << pad(D, true_neg) << true_neg << "    (true neg)" << std::endl;
  console() << std::endl;
}

// Times arrive in hundredths of a second, so 250 is shown as 2s.
void print_time_table(const phase_times& t) {
  console() << "Time for learning:" << std::endl;
  console() << "init        : " << t.init / 100 << "s" << std::endl;
  console() << "optimizer   : " << t.optimize / 100 << "s" << std::endl;
  console() << "convergence : " << t.convergence / 100 << "s" << std::endl;
  console() << "update ws   : " << t.update / 100 << "s" << std::endl;
  console() << "calc ws     : " << t.calc / 100 << "s" << std::endl;
  console() << "=============" << std::endl;
  console() << "all         : " << t.all / 100 << "s" << std::endl;
}

}  // namespace marlin
