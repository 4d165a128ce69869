/*
 * Reports the averaged epsilon of the free variables and instantiates the scans for nu regression.
 */
#include "trainer/svm_nu_regression.h"

#include "trainer/machine_scans_impl.h"

namespace marlin {

void svm_nu_regression::print_special_statistics() {
  print_side_averages("epsilon = ", "epsilon+ = ", "epsilon- = ", false);
}

template class machine_scans<svm_nu_regression, svm_nu>;

}  // namespace marlin
