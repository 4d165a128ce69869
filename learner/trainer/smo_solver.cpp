#include "trainer/smo_solver.h"

#include <cmath>
#include <cstddef>

namespace marlin {

namespace {

constexpr double infinite_bound = 1e20;

// A range of steps t.
struct step_range {
  double lo, hi;
};

// The steps t that keep x + t (up) or x - t inside [l, u].
inline step_range range_of(bool up, double x, double l, double u) {
  if (up) return {l - x, u - x};
  return {x - u, x - l};
}

// The steps that keep both x_i + s_i t and x_j - s_j t inside their boxes.
inline step_range pair_range(double si, double sj, double xi, double xj, double li, double ui,
                             double lj, double uj) {
  const step_range i = range_of(si > 0, xi, li, ui);
  const step_range j = range_of(!(sj > 0), xj, lj, uj);
  return {i.lo > j.lo ? i.lo : j.lo, i.hi < j.hi ? i.hi : j.hi};
}

// The minimiser of q/2 t^2 + slope t within the range; without curvature,
// the end the slope descends to.
inline double clamped_step(double q, double slope, step_range r) {
  if (q == 0) return slope > 0 ? r.lo : r.hi;
  double t = -slope / q;
  if (t < r.lo) t = r.lo;
  if (t > r.hi) t = r.hi;
  return t;
}

// v placed on its lower bound, or else its upper one, when within is_zero of it.
inline double snapped(double v, double l, double u, double is_zero) {
  if (v - l <= is_zero) return l;
  if (v - u >= -is_zero) return u;
  return v;
}

}  // namespace

void smo_solver::init(double new_is_zero, double new_max_allowed_error, int new_max_iteration) {
  is_zero = new_is_zero;
  max_allowed_error = new_max_allowed_error;
  max_iteration = new_max_iteration;
}

void smo_solver::set_max_allowed_error(double new_max_allowed_error) {
  if (new_max_allowed_error > 0) max_allowed_error = new_max_allowed_error;
}

bool smo_solver::bind_arrays(const quadratic_problem& problem, double* new_x) {
  qp = nullptr;
  x = nullptr;
  if (problem.n <= 0 || new_x == nullptr || problem.c == nullptr || problem.H == nullptr ||
      problem.A == nullptr || problem.l == nullptr || problem.u == nullptr)
    return false;
  qp = &problem;
  x = new_x;
  if (problem.n != grad_size) {
    grad.reset();
    grad = std::make_unique<double[]>(static_cast<std::size_t>(problem.n));
    where = std::make_unique<unsigned char[]>(static_cast<std::size_t>(problem.n));
    violation_signs = std::make_unique<double[]>(2 * static_cast<std::size_t>(problem.n));
    grad_size = problem.n;
  }
  free_sum_valid = false;
  note_where_all();
  return true;
}

inline void smo_solver::note_where(int i) { note_where(i, x[i], qp->l[i], qp->u[i]); }

inline void smo_solver::note_where(int i, double xi, double li, double ui) {
  // Three separate tests: a value that is not a number passes none of them.
  const bool lower = xi <= li;
  const bool upper = xi >= ui;
  where[i] = static_cast<unsigned char>((lower ? at_lower : 0) | (upper ? at_upper : 0) |
                                        (xi > li && xi < ui ? is_free : 0));
  // The violation is the larger of e times these two: -e at the lower bound
  // (tested first), e at the upper one, |e| otherwise.
  double* sign = violation_signs.get() + 2 * static_cast<std::size_t>(i);
  sign[0] = lower ? -1.0 : 1.0;
  sign[1] = (upper && !lower) ? 1.0 : -1.0;
}

void smo_solver::note_where_all() {
  for (int i = 0; i < qp->n; i++) note_where(i);
}

void smo_solver::bind(const quadratic_problem& problem, double* new_x) {
  if (!bind_arrays(problem, new_x)) return;
  const int n = qp->n;
  for (int i = 0; i < n; i++) {
    const double* row = qp->H + static_cast<std::size_t>(i) * n;
    double g = qp->c[i];
    for (int j = 0; j < n; j++) g += row[j] * x[j];
    grad[i] = g;
  }
}

double smo_solver::bind_const_sum(const quadratic_problem& problem, double* new_x) {
  double objective = 0;
  if (!bind_arrays(problem, new_x)) return objective;
  const int n = qp->n;
  for (int i = 0; i < n; i++) {
    const double* row = qp->H + static_cast<std::size_t>(i) * n;
    double g = 0;
    for (int j = 0; j < n; j++) g += row[j] * x[j];
    objective += x[i] * g / 2 + qp->c[i] * x[i];
    grad[i] = g + qp->c[i];
  }
  return objective;
}

double smo_solver::objective() const {
  const int n = qp->n;
  double value = 0;
  for (int i = 0; i < n; i++) {
    const double* row = qp->H + static_cast<std::size_t>(i) * n;
    for (int j = 0; j < n; j++) value += x[i] * row[j] * x[j] / 2;
    value += qp->c[i] * x[i];
  }
  return value;
}

namespace {

// The value is what violation gives; only comparisons read it, so the sign of
// a zero does not matter.
inline double violation_of(double e, const double* sign) {
  const double first = e * sign[0];
  const double second = e * sign[1];
  return first > second ? first : second;
}

}  // namespace

double smo_solver::violation(int i) const {
  if (qp == nullptr || i < 0 || i >= qp->n) return 0;
  const double e = grad[i] + lambda_nu + qp->A[i] * lambda_eq;
  if (x[i] <= qp->l[i]) return -e;
  if (x[i] >= qp->u[i]) return e;
  return std::fabs(e);
}

bool smo_solver::converged_here() const {
  // Checked over every variable, the one excluded from the last selection
  // included, and failing on a violation that is not a number.
  for (int i = 0; i < qp->n; i++)
    if (!(violation(i) <= max_allowed_error)) return false;
  return true;
}

// Placing already keeps a variable in its box when is_zero >= 0; this covers a
// negative is_zero. A variable that started outside is not pulled in (that would
// break the equality constraint), and a value that is not a number stays one so
// that the step is undone.
void smo_solver::keep_in_box(double& value, double old_value, int i) const {
  if (!(old_value >= qp->l[i] && old_value <= qp->u[i])) return;
  if (value < qp->l[i])
    value = qp->l[i];
  else if (value > qp->u[i])
    value = qp->u[i];
}

int smo_solver::minimize_ij(int i, int j) {
  if (qp == nullptr || i == j || i < 0 || j < 0 || i >= qp->n || j >= qp->n) return 0;
  // The caller may have changed x since the last step.
  note_where_all();
  free_sum_valid = false;
  return pair_step(i, j);
}

// g -= di H_i + dj H_j, the free sum of the next estimate formed in its own
// order while each new g_k is at hand.
void smo_solver::move_gradient(int i, int j, double di, double dj) {
  const int n = qp->n;
  const double* H = qp->H;
  const double* row_i = H + static_cast<std::size_t>(i) * n;
  const double* row_j = H + static_cast<std::size_t>(j) * n;
  const double* A = qp->A;
  const unsigned char* state = where.get();
  double* g = grad.get();
  double sum = 0;
  int count = 0;
  for (int k = 0; k < n; k++) {
    double gk = g[k];
    gk -= di * row_i[k];
    gk -= dj * row_j[k];
    g[k] = gk;
    if (state[k] & is_free) {
      sum += -A[k] * gk;
      count++;
    }
  }
  free_sum = sum;
  free_count = count;
  free_sum_valid = true;
}

int smo_solver::pair_step(int i, int j) {
  if (i == j) return 0;
  const int n = qp->n;
  const double* H = qp->H;
  const double* l = qp->l;
  const double* u = qp->u;
  const double si = qp->A[i];
  const double sj = qp->A[j];
  const double xi = x[i];
  const double xj = x[j];
  const double Hii = H[static_cast<std::size_t>(i) * n + i];
  const double Hjj = H[static_cast<std::size_t>(j) * n + j];
  const double Hij = H[static_cast<std::size_t>(i) * n + j];
  const double Hji = H[static_cast<std::size_t>(j) * n + i];
  const double ci = grad[i] - Hii * xi - Hij * xj;
  const double cj = grad[j] - Hji * xi - Hjj * xj;

  const double q = (si == sj) ? Hii + Hjj - 2 * Hij : Hii + Hjj + 2 * Hij;
  const double Gi = Hii * xi + Hij * xj + ci;
  const double Gj = Hjj * xj + Hij * xi + cj;
  const double slope = si * Gi - sj * Gj;

  const double li = l[i];
  const double ui = u[i];
  const double lj = l[j];
  const double uj = u[j];
  const double t = clamped_step(q, slope, pair_range(si, sj, xi, xj, li, ui, lj, uj));
  double new_xi = snapped(xi + si * t, li, ui, is_zero);
  double new_xj = snapped(xj - sj * t, lj, uj, is_zero);
  if (!(is_zero >= 0)) {
    keep_in_box(new_xi, xi, i);
    keep_in_box(new_xj, xj, j);
  }

  double di = xi - new_xi;
  double dj = xj - new_xj;
  const double decrease = di * (Hii / 2 * (xi + new_xi) + ci) + dj * (Hjj / 2 * (xj + new_xj) + cj) +
                          (xi * xj - new_xi * new_xj) * Hij;
  if (decrease >= 0) {
    x[i] = new_xi;
    x[j] = new_xj;
    note_where(i, new_xi, li, ui);
    note_where(j, new_xj, lj, uj);
    if (di != 0 || dj != 0) move_gradient(i, j, di, dj);
  } else {
    di = 0;
    dj = 0;
  }
  return (std::fabs(di) > is_zero || std::fabs(dj) > is_zero) ? 1 : 0;
}

int smo_solver::minimize_i(int i) {
  if (qp == nullptr || i < 0 || i >= qp->n) return 0;
  return single_step(i);
}

int smo_solver::single_step(int i) {
  const int n = qp->n;
  const double* row = qp->H + static_cast<std::size_t>(i) * n;
  const double Hii = row[i];
  const double old_value = x[i];
  const double e = grad[i] - Hii * old_value;
  double new_value = -e / Hii;
  if (new_value < qp->l[i])
    new_value = qp->l[i];
  else if (new_value > qp->u[i])
    new_value = qp->u[i];

  double delta = old_value - new_value;
  if (delta * (e + Hii / 2 * (old_value + new_value)) >= 0) {
    x[i] = new_value;
    note_where(i);
    free_sum_valid = false;
    double* g = grad.get();
    for (int k = 0; k < n; k++) g[k] -= delta * row[k];
  } else {
    delta = 0;
  }
  return std::fabs(delta) > is_zero ? 1 : 0;
}

void smo_solver::calc_lambda_eq() {
  if (qp == nullptr) return;
  // The caller may have changed x since the last step.
  note_where_all();
  free_sum_valid = false;
  lambda_eq_here();
}

void smo_solver::lambda_eq_here() {
  const int n = qp->n;
  const double* A = qp->A;
  const double* g = grad.get();
  const unsigned char* state = where.get();
  if (!free_sum_valid) {
    double sum = 0;
    int count = 0;
    for (int i = 0; i < n; i++) {
      if (state[i] & is_free) {
        sum += -A[i] * g[i];
        count++;
      }
    }
    free_sum = sum;
    free_count = count;
    free_sum_valid = true;
  }
  if (free_count > 0) {
    lambda_eq = free_sum / free_count;
    return;
  }
  double lo = -infinite_bound;
  double hi = infinite_bound;
  for (int i = 0; i < n; i++) {
    const double gi = g[i];
    if (state[i] & at_lower) {
      if (A[i] > 0)
        lo = std::fmax(lo, -gi);
      else
        hi = std::fmin(hi, gi);
    } else {
      if (A[i] > 0)
        hi = std::fmin(hi, -gi);
      else
        lo = std::fmax(lo, gi);
    }
  }
  if (lo > -infinite_bound)
    lambda_eq = hi >= infinite_bound ? lo : (lo + hi) / 2;
  else
    lambda_eq = hi;
}

// Each side's sum is fixed on its own (sum A x and sum x together fix both), so
// each side has its own multiplier e: e_plus = lambda_nu + lambda_eq and
// e_minus = lambda_nu - lambda_eq. A side with free variables takes the mean of
// -g over them; a side without takes a value that its bound variables accept.
double smo_solver::side_multiplier(double side) const {
  const int n = qp->n;
  double sum = 0;
  int free_count = 0;
  bool any = false;
  double lo = -infinite_bound;
  double hi = infinite_bound;
  for (int i = 0; i < n; i++) {
    if ((qp->A[i] > 0) != (side > 0)) continue;
    any = true;
    const double g = grad[i];
    if (x[i] <= qp->l[i])
      lo = std::fmax(lo, -g);
    else if (x[i] >= qp->u[i])
      hi = std::fmin(hi, -g);
    else {
      sum += g;
      free_count++;
    }
  }
  if (free_count > 0) return -(sum / free_count);
  if (!any) return 0;
  if (lo > -infinite_bound) return hi >= infinite_bound ? lo : (lo + hi) / 2;
  return hi;
}

void smo_solver::calc_lambda_nu() {
  if (qp == nullptr) return;
  const double e_plus = side_multiplier(1);
  const double e_minus = side_multiplier(-1);
  // With free variables on both sides this is lambda_eq = -(P - M) / 2 and
  // lambda_nu = -(P + M) / 2 for the side means P and M, to the last bit.
  lambda_eq = (e_plus - e_minus) / 2;
  lambda_nu = (e_plus + e_minus) / 2;
}

// An empty problem is solved as it stands; one that cannot be read (negative
// size or a missing array) is left untouched and not reported as solved.
int smo_solver::unreadable_result(const quadratic_problem& problem) {
  return problem.n == 0 ? 0 : 1;
}

int smo_solver::solve_pinned() {
  // One variable under an equality constraint cannot move.
  return converged_here() ? 0 : 1;
}

int smo_solver::most_violating(int skip, double& V, bool& found) const {
  const int n = qp->n;
  const double* A = qp->A;
  const double* signs = violation_signs.get();
  const double* g = grad.get();
  const double lambda = lambda_eq;
  const double nu = lambda_nu;
  // Locals, not the callers' variables: those might alias g for the compiler.
  double best = -infinite_bound;
  int a = 0;
  bool any = false;
  // Two runs around the excluded index keep the ascending order.
  auto scan = [&](int from, int to) {
    for (int i = from; i < to; i++) {
      const double v = violation_of(g[i] + nu + A[i] * lambda, signs + 2 * i);
      if (v > best) {
        a = i;
        best = v;
        any = true;
      }
    }
  };
  scan(0, skip < 0 ? n : skip);
  if (skip >= 0) scan(skip + 1, n);
  V = best;
  found = any;
  return a;
}

int smo_solver::partner_of(int a, double w) const {
  const int n = qp->n;
  const double* A = qp->A;
  const unsigned char* state = where.get();
  const double* g = grad.get();
  int b = (a + 1) % n;
  double best = -1;
  const bool a_up = x[a] < qp->u[a];
  const bool a_down = x[a] > qp->l[a];
  const unsigned skip = (a_up ? 0u : unsigned{at_upper}) | (a_down ? 0u : unsigned{at_lower});
  auto partner = [&](int from, int to) {
    for (int i = from; i < to; i++) {
      if (skip != 0 && (state[i] & skip) != 0) continue;
      const double d = std::fabs(-A[i] * g[i] - w);
      if (d > best) {
        best = d;
        b = i;
      }
    }
  };
  partner(0, a);
  partner(a + 1, n);
  return b;
}

int smo_solver::step_with_partners(int a, int b) {
  const int n = qp->n;
  int k = 1;
  for (;;) {
    if (pair_step(b, a)) break;
    if (k >= n) break;
    k++;
    b = (b + 1) % n;
    if (b == a) b = (b + 1) % n;
  }
  return k;
}

int smo_solver::smo_solve(const quadratic_problem& problem, double* new_x) {
  lambda_nu = 0;
  bind(problem, new_x);
  if (qp == nullptr) return unreadable_result(problem);
  const int n = qp->n;
  if (n == 1) {
    calc_lambda_eq();
    return solve_pinned();
  }

  int iteration = 0;
  int stuck = 0;
  int last = -1;
  double V = -infinite_bound;
  int a = 0;
  double w = 0;
  for (;;) {
    if (!stuck) {
      lambda_eq_here();
      bool found = false;
      a = most_violating(last, V, found);
      if (found) w = -qp->A[a] * grad[a];
      last = a;
    } else {
      a = (a + 1) % n;
    }

    if (V <= max_allowed_error && iteration > 2 && converged_here()) return 0;

    stuck = step_with_partners(a, partner_of(a, w)) == n ? 1 : 0;

    iteration++;
    if (iteration > max_iteration) {
      lambda_eq_here();
      return 1 + stuck;
    }
  }
}

int smo_solver::smo_solve_single(const quadratic_problem& problem, double* new_x) {
  lambda_eq = 0;
  lambda_nu = 0;
  bind(problem, new_x);
  if (qp == nullptr) return unreadable_result(problem);
  const int n = qp->n;

  int iteration = 0;
  int moved = 0;
  int last = -1;
  double V = -infinite_bound;
  int p = 0;
  const double* signs = violation_signs.get();
  const double* g = grad.get();
  const double* A = qp->A;
  for (;;) {
    if (!moved) {
      const double lambda = lambda_eq;
      const double nu = lambda_nu;
      V = -infinite_bound;
      p = 0;
      for (int i = 0; i < n; i++) {
        const double v = violation_of(g[i] + nu + A[i] * lambda, signs + 2 * i);
        if (v > V && i != last) {
          p = i;
          V = v;
        }
      }
      last = p;
    } else {
      p = (p + 1) % n;
    }

    if (V <= max_allowed_error && iteration > 2 && converged_here()) return 0;

    moved = single_step(p);

    iteration++;
    if (iteration > max_iteration) return 1 + moved;
  }
}

void smo_solver::choose_const_sum_pair(const_sum_choice& c) const {
  const int n = qp->n;
  const double* A = qp->A;
  const double* signs = violation_signs.get();
  const double* g = grad.get();
  // Locals, not the choice's fields: those might alias g for the compiler.
  double V = -infinite_bound;
  double least_pos = infinite_bound;
  double least_neg = infinite_bound;
  int a = (c.last_a + 1) % n;
  int pos = c.pos, neg = c.neg;
  const int last_a = c.last_a, last_b = c.last_b;
  const double side = c.side;
  const double lambda = lambda_eq;
  const double nu = lambda_nu;
  for (int i = 0; i < n; i++) {
    const double v = violation_of(g[i] + nu + A[i] * lambda, signs + 2 * i);
    if (v > V) {
      if (i != last_a && A[i] == side) a = i;
      V = v;
    }
    if (A[i] > 0) {
      if (v <= least_pos && i != last_b) {
        pos = i;
        least_pos = v;
      }
    } else if (v <= least_neg && i != last_b) {
      neg = i;
      least_neg = v;
    }
  }
  c.V = V;
  c.a = a;
  c.pos = pos;
  c.neg = neg;
  c.last_a = a;
  c.b = A[a] > 0 ? pos : neg;
  c.last_b = c.b;
}

int smo_solver::step_with_same_sign(int a, int b) {
  const int n = qp->n;
  const double* A = qp->A;
  int k = 1;
  int stuck = 1;
  while (stuck && k < n) {
    // Pairs of unequal sign are passed over so that sum x stays too.
    if (A[b] == A[a]) stuck = pair_step(b, a) ? 0 : 1;
    k++;
    b = (b + 1) % n;
    if (b == a) b = (b + 1) % n;
  }
  return stuck;
}

int smo_solver::smo_solve_const_sum(const quadratic_problem& problem, double* new_x) {
  const double start_objective = bind_const_sum(problem, new_x);
  if (qp == nullptr) return unreadable_result(problem);
  const int n = qp->n;
  if (n == 1) {
    calc_lambda_nu();
    return solve_pinned();
  }

  int iteration = 0;
  int stuck = 0;
  const_sum_choice c;
  for (;;) {
    if (!stuck) {
      c.side = -c.side;
      calc_lambda_nu();
      choose_const_sum_pair(c);
    } else {
      c.a = (c.a + 1) % n;
      c.b = (c.a + 1) % n;
    }

    if (c.V <= max_allowed_error && iteration > 2 && converged_here()) {
      stuck = 0;
      break;
    }

    stuck = step_with_same_sign(c.a, c.b);

    iteration++;
    if (iteration > max_iteration) {
      calc_lambda_nu();
      stuck++;
      break;
    }
  }
  const double end_objective = objective();
  return stuck + (start_objective < end_objective ? 1 : 0);
}

}  // namespace marlin
