#ifndef MARLIN_DRIVER_EXPERIMENT_RUNNER_H
#define MARLIN_DRIVER_EXPERIMENT_RUNNER_H

#include <iosfwd>
#include <memory>
#include <string>

#include "driver/cross_validation.h"
#include "driver/input_state.h"
#include "kernels/bound_kernel.h"
#include "trainer/svm_result.h"

namespace marlin {

class svm;

// Exit status of a run that trained and tested but could not write every
// result file (".svm", ".pred", "accuracy.dat", "wtest.dat").
constexpr int results_unwritten_status = 2;

// Runs the experiment the parameters select on a complete input state and
// returns the program's exit status. Drops the kernel at the end of a
// complete run. With `report` set, every test is followed by its figures.
int run_experiment(input_state& state, bool report = false);

// The machine the parameters select: distribution, else nu (classifier or
// regression), else classifier or regression.
std::unique_ptr<svm> make_machine(const parameter_set& parameters);

// Writes the training set, with its machine, as its ".svm" file, with the
// "Saving trained SVM to " line at verbosity above 1.
bool save_machine(example_set& training_set, const parameter_set& parameters);

// The end of a complete run: the error line when `unwritten` result files
// could not be written (status 2), else the closing line at verbosity
// above 1 (status 0). Returns the exit status.
int end_of_run(int unwritten, const parameter_set& parameters);

// Creates or replaces `name` and writes the set to it, "@examples" first
// when `heading` is set, with `precision` significant digits. Prints a line
// and returns false when the file cannot be written.
bool write_example_file(const std::string& name, example_set& set, int precision, bool heading);

// Writes a predicted set as its ".pred" file. The targets already hold the
// predictions in the units of the input, so the target statistics are
// dropped first: the writer would otherwise map them back a second time.
// Attribute values are still mapped back.
bool write_predictions(const std::string& name, example_set& predicted);

// One training, or one cross-validation when the settings ask for it, on
// the training set of the state, with the given machine. The costs a
// training derived (C when the parameter is not positive, the class shares
// under balance_cost) go back into the parameter set, so that every later
// training starts from them.
class experiment_runner : public fold_trainer {
 public:
  experiment_runner(input_state& state, svm& machine);

  svm_result run_training(const training_settings& settings);

  void setup(example_set& training) override;
  svm_result train(example_set& training) override;
  svm_result test(example_set& testing) override;

  thread_pool* pool_for_steps() override;
  std::unique_ptr<fold_worker> make_worker(int cache_mb) override;
  void adopt_step(const parameter_set& after, int unwritten) override;

  // Result files that steps trained by workers could not write.
  int unwritten_by_workers() const { return unwritten_by_workers_; }

 private:
  input_state& state_;
  svm& machine_;
  // The run's kernel, bound to each set trained on.
  bound_kernel kernel_;
  // Console detail of the trainings under way.
  int verbosity_ = 0;
  int unwritten_by_workers_ = 0;
};

}  // namespace marlin

#endif
