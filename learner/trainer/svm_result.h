#ifndef MARLIN_TRAINER_SVM_RESULT_H
#define MARLIN_TRAINER_SVM_RESULT_H

namespace marlin {

// Statistics of one training run or one test, returned by value. Fields
// that a test does not compute carry no meaning in its result; the
// classification fields are -1 for machines that are not classifiers.
struct svm_result {
  double VCdim = 0;           // |w|^2 * R^2 + 1
  double loss = 0;            // average loss
  double accuracy = 0;        // (TP + TN) / examples
  double precision = 0;       // TP / predicted positives
  double recall = 0;          // TP / positives
  double MAE = 0;             // mean |t - p|
  double MSE = 0;             // mean (t - p)^2
  double loss_pos = 0;        // average loss of over-estimates
  double loss_neg = 0;        // average loss of under-estimates
  double pred_loss = 0;       // leave-one-out estimate of loss
  double pred_accuracy = 0;   // leave-one-out estimates of the three rates
  double pred_precision = 0;
  double pred_recall = 0;
  int number_svs = 0;         // |alpha| > is_zero
  int number_bsv = 0;         // support vectors at a C bound
  // Over the pooled predictions of a cross-validation that scored its
  // folds; -1 otherwise.
  double balanced_accuracy = -1;
  double auc = -1;
};

}  // namespace marlin

#endif
