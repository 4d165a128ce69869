#ifndef MARLIN_DRIVER_CLASS_REPORT_H
#define MARLIN_DRIVER_CLASS_REPORT_H

#include "trainer/class_figures.h"

namespace marlin {

// The lines "Balanced accuracy : B" and, for two classes, "AUC : A" of a
// report on scored examples.
void print_class_figures(const scored_examples& scores);

}  // namespace marlin

#endif
