#include "trainer/smo_solver.h"

void smo_solver::init(double new_is_zero, double new_max_allowed_error, int new_max_iteration) {
  is_zero = new_is_zero;
  max_allowed_error = new_max_allowed_error;
  max_iteration = new_max_iteration;
}

void smo_solver::set_max_allowed_error(double new_max_allowed_error) {
  if (new_max_allowed_error > 0) max_allowed_error = new_max_allowed_error;
}

void smo_solver::bind(const quadratic_problem& problem, double* new_x) {
  qp = &problem;
  x = new_x;
}

int smo_solver::smo_solve(const quadratic_problem& problem, double* new_x) {
  bind(problem, new_x);
  return 1;
}

int smo_solver::smo_solve_single(const quadratic_problem& problem, double* new_x) {
  bind(problem, new_x);
  lambda_eq = 0;
  return 1;
}

int smo_solver::smo_solve_const_sum(const quadratic_problem& problem, double* new_x) {
  bind(problem, new_x);
  return 1;
}

int smo_solver::minimize_ij(int, int) { return 0; }
int smo_solver::minimize_i(int) { return 0; }
void smo_solver::calc_lambda_eq() {}
void smo_solver::calc_lambda_nu() {}
double smo_solver::violation(int) const { return 0; }
bool smo_solver::converged_here() const { return false; }
