#ifndef MARLIN_DRIVER_RESULT_FILES_H
#define MARLIN_DRIVER_RESULT_FILES_H

#include <string>
#include <vector>

namespace marlin {

class example_set;
struct parameter_set;

// Exit status of a run that trained and tested but could not write every
// result file (".svm", ".pred", "accuracy.dat", "wtest.dat").
constexpr int results_unwritten_status = 2;

// Writes the training set, with its machine, as its ".svm" file, with the
// "Saving trained SVM to " line at verbosity above 1.
bool save_machine(example_set& training_set, const parameter_set& parameters);

// Creates or replaces `name` and writes the set to it, "@examples" first
// when `heading` is set, with `precision` significant digits. Prints a line
// and returns false when the file cannot be written.
bool write_example_file(const std::string& name, example_set& set, int precision, bool heading);

// Writes a predicted set as its ".pred" file. The targets already hold the
// predictions in the units of the input, so the target statistics are
// dropped first: the writer would otherwise map them back a second time.
// Attribute values are still mapped back.
bool write_predictions(const std::string& name, example_set& predicted);

// Writes the accuracy of a classification test as "accuracy.dat"; warns
// and returns false when it cannot be written.
bool write_accuracy(double accuracy);

// Writes "wtest.dat" in the working directory: w_d = sum_i alpha_i x_id of
// the trained set for every attribute d, mapped back to the units of the
// input when the set is scaled, as 32-bit floats. The file is replaced
// whole or not at all; prints a warning and returns false when it cannot be
// written.
bool write_weight_file(const example_set& trained);

// The weights "wtest.dat" holds for a trained set, in doubles.
std::vector<double> weight_vector(const example_set& trained);

// Writes weights in the layout of "wtest.dat" to `name`, atomically; warns
// and returns false when it cannot be written.
bool write_weights(const std::string& name, const std::vector<double>& w);

// The end of a complete run: the error line when `unwritten` result files
// could not be written (status 2), else the closing line at verbosity
// above 1 (status 0). Returns the exit status.
int end_of_run(int unwritten, const parameter_set& parameters);

}  // namespace marlin

#endif
