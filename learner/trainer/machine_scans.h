#ifndef MARLIN_TRAINER_MACHINE_SCANS_H
#define MARLIN_TRAINER_MACHINE_SCANS_H

#include "trainer/svm.h"

namespace marlin {

// The operations of the solver that run over every active variable,
// compiled for one machine. Machine declares its formulas as plain members,
//   int sign_at(int i), double nabla_at(int i), double lambda_at(int i),
//   int feasible_at(int i, double* the_nabla, double* the_lambda),
// and derives from machine_scans<Machine, Base>: the virtual formulas of
// decomposition_solver forward to them, and the scans call them directly,
// so a pass over the variables costs one virtual call rather than a few
// per variable.
//
// The definitions are in machine_scans_impl.h. Each machine's .cpp, where
// its formulas are defined, instantiates its own, so they are inlined there.
template <class Machine, class Base>
class machine_scans : public Base {
 public:
  int feasible(int i, double* the_nabla, double* the_lambda) override;
  double nabla(int i) override;
  double lambda(int i) override;
  int alpha_sign(int i) override;

 protected:
  void list_candidates() override;
  bool multipliers_optimal() override;
  double reached_precision() override;
  free_sums sum_free_gradients(double lower, double upper) override;
  int rescue_candidate(bool increase) override;
  bound_extremes extremes_at_bounds() override;

 private:
  Machine& self() { return static_cast<Machine&>(*this); }
};

}  // namespace marlin

#endif
