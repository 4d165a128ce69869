/*
 * Ties a private kernel clone, its set and the value cache together; init must bind a set before
 * pairs or rows are computed.
 */
#include "kernels/bound_kernel.h"

namespace marlin {

bound_kernel::bound_kernel(const kernel& k, thread_pool* pool)
    : own(k.clone()), on(), values(*own, on) {
  values.set_pool(pool);
}

void bound_kernel::init(int kernel_cache_mb, example_set* set) {
  // Comes before bind, whose call to per_example may need the new dimension.
  own->set_dimension(set ? set->dim() : 0);
  on.bind(set, *own);
  values.bind(set, kernel_cache_mb);
}

double bound_kernel::calculate_K(int i, int j) const {
  const example_set& set = *on.set();
  return own->calc(set.get_example(i), set.get_example(j));
}

void bound_kernel::compute_row(int i, double* row) const {
  own->compute_row(on, i, values.slots().get_examples_size(), row);
}

}  // namespace marlin
