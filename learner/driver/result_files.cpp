/*
 * Writes the results of a run: example sets with their machine or predictions, the accuracy, and
 * the weights of a linear machine's form. Each writer fills a result_file and lets commit() decide
 * between success and a printed message with false, so that a caller can count the losses and hand
 * the number to end_of_run(). The weights are first gathered sparsely by weights_of(), which both
 * weight_vector() and write_weight_file() expand over all positions.
 */
#include "driver/result_files.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <vector>

#include "common/console.h"
#include "common/result_file.h"
#include "examples/example_set.h"
#include "examples/set_positions.h"
#include "parameters/parameter_set.h"

namespace marlin {

bool save_machine(example_set& training_set, const parameter_set& p) {
  const std::string name = training_set.get_filename() + ".svm";
  if (p.verbosity > 1) console() << "Saving trained SVM to " << name << std::endl;
  return write_example_file(name, training_set, 16, false);
}

bool write_example_file(const std::string& name, example_set& set, int precision, bool heading) {
  result_file file(name);
  std::ostream& out = file.stream();
  // An unopened file skips the output but still goes through commit(), which alone decides the
  // return value.
  if (file.is_open()) {
    out.precision(precision);
    if (heading) out << "@examples" << std::endl;
    out << set;
  }
  if (!file.commit()) {
    console() << "*** ERROR: Could not write file \"" << name << "\"" << std::endl;
    return false;
  }
  return true;
}

bool write_predictions(const std::string& name, example_set& predicted) {
  if (const std::shared_ptr<const scaling_statistics>& s = predicted.scaling()) {
    // The statistics are shared and const, so a changed copy replaces them in this set and other
    // holders keep the target values.
    auto attributes = std::make_shared<scaling_statistics>(*s);
    attributes->target_exp = 0;
    attributes->target_var = 0;
    predicted.set_scaling(std::move(attributes));
  }
  return write_example_file(name, predicted, 6, true);
}

bool write_accuracy(double accuracy) {
  char text[64];
  std::snprintf(text, sizeof text, "%f\n", accuracy);
  result_file file("accuracy.dat");
  file.stream() << text;
  if (file.commit()) return true;
  console() << "WARNING: could not write file accuracy.dat" << std::endl;
  return false;
}

namespace {

// The weights of a trained set where they can differ from the weight of a
// position that neither the set nor its scaling names (`background`), so
// that they cost what the set stores.
struct sparse_weights {
  // Parallel to values. The order matters to write_weight_file(), which walks the positions once
  // alongside the output.
  std::vector<int> positions;  // ascending
  std::vector<double> values;
  double background = 0;
};

// Each position's sum adds its terms in example order, as a dense array of
// sums would.
std::vector<double> weight_sums(const example_set& trained, const set_positions& used) {
  std::vector<double> sums(used.size(), 0.0);
  for (int i = 0; i < trained.size(); ++i) {
    const double a = trained.get_alpha(i);
    const svm_example x = trained.get_example(i);
    for (int k = 0; k < x.length; ++k) {
      const int c = used.rank(x.att[k].index);
      // A position without a rank has no sum to add to.
      if (c >= 0) sums[c] += a * x.att[k].value;
    }
  }
  return sums;
}

sparse_weights weights_of(const example_set& trained) {
  const set_positions used(trained);
  std::vector<double> sums = weight_sums(trained, used);
  sparse_weights w;
  const scaling_statistics* s = trained.scaling().get();
  if (s == nullptr) {
    for (std::size_t c = 0; c < used.size(); ++c) w.positions.push_back(used.position(c));
    w.values = std::move(sums);
    return w;
  }
  const double target_var = s->target_var;
  // Undoes the scaling of one weight: a sum of 4 with var 2 and target_var 3 becomes 4 / 2 * 3 =
  // 6. A factor of 0 is left out, which also avoids dividing by zero.
  auto mapped = [target_var](double v, double var) {
    if (var != 0) v /= var;
    if (target_var != 0) v *= target_var;
    return v;
  };
  // This is 0 for a finite target_var, but not a number for an infinite one, just as mapping every
  // position by itself would give.
  w.background = mapped(0.0, 0.0);
  // The positions the set uses and those its scaling names, merged.
  std::size_t c = 0;
  std::size_t q = 0;
  const std::vector<position_scaling>& named = s->positions;
  while (c < used.size() || (q < named.size() && named[q].position < trained.dim())) {
    // An exhausted list reports dim, which lies past every position still to be merged. With used
    // positions 1 and 4, named 1 and 3 and dim 6, the loop yields 1, 3, 4: position 1 advances
    // both lists, 3 has sum 0 and 4 has var 0.
    const int pc = c < used.size() ? used.position(c) : trained.dim();
    const int pq = q < named.size() ? named[q].position : trained.dim();
    const int p = pc < pq ? pc : pq;
    const double sum = pc == p ? sums[c++] : 0.0;
    const double var = pq == p ? named[q++].var : 0.0;
    w.positions.push_back(p);
    w.values.push_back(mapped(sum, var));
  }
  return w;
}

}  // namespace

std::vector<double> weight_vector(const example_set& trained) {
  const int dim = trained.dim();
  const sparse_weights sparse = weights_of(trained);
  // A negative dim would turn into a huge size, so it gives an empty vector.
  std::vector<double> w(dim > 0 ? dim : 0, sparse.background);
  for (std::size_t k = 0; k < sparse.positions.size(); ++k)
    w[sparse.positions[k]] = sparse.values[k];
  return w;
}

namespace {

void put_weight(std::ostream& out, double d) {
  const float value = static_cast<float>(d);
  out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

bool commit_weights(result_file& file, const std::string& name) {
  if (file.commit()) return true;
  console() << "WARNING: could not write file " << name << std::endl;
  return false;
}

}  // namespace

bool write_weights(const std::string& name, const std::vector<double>& w) {
  result_file file(name);
  for (const double d : w) put_weight(file.stream(), d);
  return commit_weights(file, name);
}

// Written block by block from the sparse weights: no dense copy.
bool write_weight_file(const example_set& trained) {
  const sparse_weights sparse = weights_of(trained);
  result_file file("wtest.dat");
  std::vector<float> block(1 << 16);
  std::size_t k = 0;
  for (long long d = 0; d < trained.dim();) {
    // The last block may be short: a dim of 70000 is written as 65536 and then 4464 floats.
    const std::size_t n = static_cast<std::size_t>(
        std::min<long long>(static_cast<long long>(block.size()), trained.dim() - d));
    for (std::size_t t = 0; t < n; ++t, ++d) {
      // Because positions ascend without repeats, k moves on exactly when its position is reached,
      // and the others get the background.
      const bool named = k < sparse.positions.size() && sparse.positions[k] == d;
      block[t] = static_cast<float>(named ? sparse.values[k++] : sparse.background);
    }
    file.stream().write(reinterpret_cast<const char*>(block.data()),
                        static_cast<std::streamsize>(n * sizeof(float)));
  }
  return commit_weights(file, "wtest.dat");
}

int end_of_run(int unwritten, const parameter_set& p) {
  // A run that lost a result must not look like a complete one to a script.
  if (unwritten > 0) {
    // Printed at any verbosity, unlike the closing line below.
    console() << "*** ERROR: " << unwritten << " result file(s) could not be written, "
              << "the results of this run are incomplete." << std::endl;
    return results_unwritten_status;
  }
  if (p.verbosity > 1) console() << "marlin ended successfully." << std::endl;
  return 0;
}

}  // namespace marlin
