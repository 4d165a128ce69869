/*
 * Compiles the shared scans for epsilon-insensitive regression.
 */
#include "trainer/svm_regression.h"

#include "trainer/machine_scans_impl.h"

namespace marlin {

// Emits only members already defined here, hence the impl include.
template class machine_scans<svm_regression, svm>;

}  // namespace marlin
