/*
 * Accumulates the weights in double precision, undoes the scaling, and narrows to float only when
 * writing.
 */
#include "trainer/weight_file.h"

#include <iostream>
#include <vector>

#include "common/console.h"
#include "common/result_file.h"
#include "examples/example_set.h"

namespace marlin {

bool write_weight_file(const example_set& trained) {
  const int dim = trained.dim();
  std::vector<double> w(dim > 0 ? dim : 0, 0.0);
  for (int i = 0; i < trained.size(); ++i) {
    const double a = trained.get_alpha(i);
    const svm_example x = trained.get_example(i);
    for (int k = 0; k < x.length; ++k) {
      const int d = x.att[k].index;
      // Attributes outside 0 .. dim - 1 have no slot in w and are skipped.
      if (d >= 0 && d < dim) w[d] += a * x.att[k].value;
    }
  }
  // var holds dim + 1 entries: with w[d] = 6, var[d] = 2 and var[dim] = 3 the weight becomes 6 / 2
  // * 3 = 9. A zero entry is skipped, as it would divide by zero or wipe the weight.
  if (const double* var = trained.get_var()) {
    for (int d = 0; d < dim; ++d) {
      if (var[d] != 0) w[d] /= var[d];
      if (var[dim] != 0) w[d] *= var[dim];
    }
  }
  result_file file("wtest.dat");
  for (int d = 0; d < dim; ++d) {
    const float value = static_cast<float>(w[d]);
    file.stream().write(reinterpret_cast<const char*>(&value), sizeof value);
  }
  if (!file.commit()) {
    console() << "WARNING: could not write file wtest.dat" << std::endl;
    return false;
  }
  return true;
}

}  // namespace marlin
