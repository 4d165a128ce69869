#include "driver/result_files.h"

#include <cstdio>
#include <iostream>
#include <vector>

#include "common/console.h"
#include "common/result_file.h"
#include "examples/example_set.h"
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
  const double* exp = predicted.get_exp();
  const double* var = predicted.get_var();
  if (exp != nullptr && var != nullptr) {
    const int dim = predicted.dim();
    std::vector<double> attribute_exp(exp, exp + dim + 1);
    std::vector<double> attribute_var(var, var + dim + 1);
    attribute_exp[dim] = 0;
    attribute_var[dim] = 0;
    predicted.set_scaling(attribute_exp.data(), attribute_var.data());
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

std::vector<double> weight_vector(const example_set& trained) {
  const int dim = trained.dim();
  std::vector<double> w(dim > 0 ? dim : 0, 0.0);
  for (int i = 0; i < trained.size(); ++i) {
    const double a = trained.get_alpha(i);
    const svm_example x = trained.get_example(i);
    for (int k = 0; k < x.length; ++k) {
      const int d = x.att[k].index;
      if (d >= 0 && d < dim) w[d] += a * x.att[k].value;
    }
  }
  if (const double* var = trained.get_var()) {
    for (int d = 0; d < dim; ++d) {
      if (var[d] != 0) w[d] /= var[d];
      if (var[dim] != 0) w[d] *= var[dim];
    }
  }
  return w;
}

bool write_weights(const std::string& name, const std::vector<double>& w) {
  result_file file(name);
  for (const double d : w) {
    const float value = static_cast<float>(d);
    file.stream().write(reinterpret_cast<const char*>(&value), sizeof value);
  }
  if (!file.commit()) {
    console() << "WARNING: could not write file " << name << std::endl;
    return false;
  }
  return true;
}

bool write_weight_file(const example_set& trained) {
  return write_weights("wtest.dat", weight_vector(trained));
}

int end_of_run(int unwritten, const parameter_set& p) {
  // A run that lost a result must not look like a complete one to a script.
  if (unwritten > 0) {
    console() << "*** ERROR: " << unwritten << " result file(s) could not be written, "
              << "the results of this run are incomplete." << std::endl;
    return results_unwritten_status;
  }
  if (p.verbosity > 1) console() << "marlin ended successfully." << std::endl;
  return 0;
}

}  // namespace marlin
