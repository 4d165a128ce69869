#ifndef MARLIN_TRAINER_STATISTICS_PRINTER_H
#define MARLIN_TRAINER_STATISTICS_PRINTER_H

#include "trainer/training_statistics.h"

namespace marlin {

// The statistics block of a training, in two halves around the lines a
// machine adds of its own (print_special_statistics): from the validity
// line to "VCdim <= ", then the performance lines and the confusion table.
void print_statistics_head(const training_statistics& s);
void print_statistics_tail(const training_statistics& s);

// The table of predicted against true classes, its columns as wide as the
// digits of the total.
void print_confusion_table(double positives, double true_pos, int negatives, int true_neg);

// "Time for learning:" and one line per phase, in whole seconds.
void print_time_table(const phase_times& t);

}  // namespace marlin

#endif
