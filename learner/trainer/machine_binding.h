#ifndef MARLIN_TRAINER_MACHINE_BINDING_H
#define MARLIN_TRAINER_MACHINE_BINDING_H

namespace marlin {

class example_set;
class bound_kernel;
class kernel_cache;
struct parameter_set;

// The cost settings a run used: C and the side multipliers as the
// parameters give them, or as the run derived them (C from the kernel
// diagonal when the parameter is not positive, the class shares under
// balance_cost, C = 1 for the machines that fix it).
struct cost_settings {
  double C = 0;     // cost factor
  double Lpos = 1;  // cost multiplier of the negative side
  double Lneg = 1;  // cost multiplier of the positive side
};

// What a machine is bound to for a run, none of it owned: the solver
// trains over it and the model predicts from it.
struct machine_binding {
  example_set* examples = nullptr;            // the training set of the run
  bound_kernel* kernel = nullptr;             // the bound kernel
  kernel_cache* kernel_values = nullptr;      // the kernel's store, where every value comes from
  const parameter_set* parameters = nullptr;  // the run's settings
  cost_settings costs;                        // the costs in effect
};

}  // namespace marlin

#endif
