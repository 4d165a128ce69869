/*
 * Prints a report's figures to the calling thread's console; the AUC is left out when `labels` is
 * set.
 */
#include "driver/class_report.h"

#include <iostream>

#include "common/console.h"

namespace marlin {

void print_class_figures(const scored_examples& scores) {
  console() << "Balanced accuracy : " << balanced_accuracy(scores) << std::endl;
  if (!scores.labels) console() << "AUC : " << roc_auc(scores) << std::endl;
}

}  // namespace marlin
