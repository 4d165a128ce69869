/*
 * Puts the classifier's lower bounds at zero once the base optimizer is set up.
 */
#include "trainer/svm_pattern.h"

#include "trainer/machine_scans_impl.h"

namespace marlin {

void svm_pattern::init_optimizer() {
  svm::init_optimizer();
  place_lower_bounds_at_zero();
}

template class machine_scans<svm_pattern, svm>;

}  // namespace marlin
