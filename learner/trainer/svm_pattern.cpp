#include "trainer/svm_pattern.h"

#include <cmath>

#include "trainer/machine_scans_impl.h"

namespace marlin {

void svm_pattern::init_optimizer() {
  svm::init_optimizer();
  for (int k = 0; k < working_set_size; ++k) qp.l[k] = 0;
}

template class machine_scans<svm_pattern, svm>;

}  // namespace marlin
