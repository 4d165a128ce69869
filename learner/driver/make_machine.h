#ifndef MARLIN_DRIVER_MAKE_MACHINE_H
#define MARLIN_DRIVER_MAKE_MACHINE_H

#include <memory>
#include <vector>

namespace marlin {

class example_set;
class bound_kernel;
class svm;
class trained_machine;
struct parameter_set;

// The binary machine the parameters select: distribution, else nu
// (classifier or regression), else classifier or regression.
std::unique_ptr<svm> make_machine(const parameter_set& parameters);

// The machine a run trains: under "multiclass" one over the classes of the
// training set as it stands (run_classes), else the binary machine of
// make_machine with the budget "kernel_cache", which writes "wtest.dat"
// after every training. Both train on `k` with the parameters, which must
// outlive the machine.
std::unique_ptr<trained_machine> make_trained_machine(parameter_set& parameters, bound_kernel& k,
                                                      const example_set& training_set);

// A machine of the run's kind that writes no result file, for trainings
// that are only a means (the inner folds of the probability model, the
// points of the grid): under "multiclass" over `classes`.
std::unique_ptr<trained_machine> make_unrecorded_machine(parameter_set& parameters, bound_kernel& k,
                                                         const std::vector<double>& classes);

}  // namespace marlin

#endif
