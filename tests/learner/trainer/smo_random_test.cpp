#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "trainer/quadratic_problem.h"
#include "trainer/smo_solver.h"

namespace marlin {

// Random small convex problems, checked against the optimality conditions and,
// for n <= 4, against the optimum found by trying every bound pattern.

namespace {

const double big = 1e20;

enum class entry { pair, single, const_sum };

const char* entry_name(entry kind) {
  switch (kind) {
    case entry::pair: return "smo_solve";
    case entry::single: return "smo_solve_single";
    case entry::const_sum: return "smo_solve_const_sum";
  }
  return "?";
}

struct random_problem {
  int n = 0;
  std::vector<double> H, c, A, l, u, x0;
  std::vector<double> b{0, 0};
  quadratic_problem qp;

  void point_record() {
    qp.n = n;
    qp.c = c.data();
    qp.H = H.data();
    qp.A = A.data();
    qp.b = b.data();
    qp.l = l.data();
    qp.u = u.data();
  }
};

// H = G'G + ridge I; signs +-1; bounds mixing finite and 1e20; a feasible start,
// some variables on their bounds.
random_problem make_problem(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_real_distribution<double> frac(0, 1);
  random_problem p;
  p.n = n;
  std::vector<double> G(static_cast<std::size_t>(n) * n);
  for (double& v : G) v = unit(gen);
  p.H.assign(G.size(), 0);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double s = 0;
      for (int k = 0; k < n; k++) s += G[k * n + i] * G[k * n + j];
      p.H[i * n + j] = s + (i == j ? 0.1 : 0);
    }
  for (int i = 0; i < n; i++) {
    p.c.push_back(3 * unit(gen));
    p.A.push_back(frac(gen) < 0.5 ? 1 : -1);
    const double r = frac(gen);
    const double lower = r < 0.7 ? 0 : (r < 0.9 ? -2 * frac(gen) : -big);
    const double upper = frac(gen) < 0.25 ? big : (lower > -big ? lower : -1) + 0.1 + 3 * frac(gen);
    p.l.push_back(lower);
    p.u.push_back(upper);
    const double from = lower > -big ? lower : -2;
    const double to = std::min(upper, from + 3);
    const double where = frac(gen);
    double x = from + (to - from) * frac(gen);
    if (where < 0.15 && lower > -big) x = lower;
    if (where > 0.9 && upper < big) x = upper;
    p.x0.push_back(x);
  }
  p.point_record();
  return p;
}

std::vector<double> gradient(const random_problem& p, const std::vector<double>& x) {
  std::vector<double> g(p.n);
  for (int i = 0; i < p.n; i++) {
    double s = p.c[i];
    for (int j = 0; j < p.n; j++) s += p.H[i * p.n + j] * x[j];
    g[i] = s;
  }
  return g;
}

double objective(const random_problem& p, const std::vector<double>& x) {
  const std::vector<double> g = gradient(p, x);
  double f = 0;
  for (int i = 0; i < p.n; i++) f += x[i] * (g[i] + p.c[i]) / 2;
  return f;
}

// Largest violation of the optimality conditions under the given multipliers,
// with the gradient computed afresh.
double largest_violation(const random_problem& p, const std::vector<double>& x, double lambda,
                         double nu) {
  const std::vector<double> g = gradient(p, x);
  double worst = -big;
  for (int i = 0; i < p.n; i++) {
    const double e = g[i] + nu + p.A[i] * lambda;
    const double v = x[i] <= p.l[i] ? -e : (x[i] >= p.u[i] ? e : std::fabs(e));
    worst = std::max(worst, v);
  }
  return worst;
}

// Dense solve by Gaussian elimination with partial pivoting; false when singular.
bool solve_linear(std::vector<std::vector<double>> M, std::vector<double> rhs,
                  std::vector<double>& out) {
  const int m = static_cast<int>(rhs.size());
  for (int col = 0; col < m; col++) {
    int pivot = col;
    for (int r = col + 1; r < m; r++)
      if (std::fabs(M[r][col]) > std::fabs(M[pivot][col])) pivot = r;
    if (std::fabs(M[pivot][col]) < 1e-12) return false;
    std::swap(M[pivot], M[col]);
    std::swap(rhs[pivot], rhs[col]);
    for (int r = col + 1; r < m; r++) {
      const double f = M[r][col] / M[col][col];
      for (int k = col; k < m; k++) M[r][k] -= f * M[col][k];
      rhs[r] -= f * rhs[col];
    }
  }
  out.assign(m, 0);
  for (int r = m - 1; r >= 0; r--) {
    double s = rhs[r];
    for (int k = r + 1; k < m; k++) s -= M[r][k] * out[k];
    out[r] = s / M[r][r];
  }
  return true;
}

// The optimum by enumeration: each variable at its lower bound, at its upper
// bound or free; the free ones solve the equality-constrained stationarity system.
// Strict convexity makes the best feasible candidate the optimum.
std::vector<double> enumerated_optimum(const random_problem& p, entry kind) {
  const int n = p.n;
  std::vector<std::vector<double>> rows;
  if (kind != entry::single) rows.push_back(p.A);
  if (kind == entry::const_sum) rows.push_back(std::vector<double>(n, 1.0));
  std::vector<double> targets;
  for (const std::vector<double>& row : rows) {
    double s = 0;
    for (int i = 0; i < n; i++) s += row[i] * p.x0[i];
    targets.push_back(s);
  }

  std::vector<double> best_x;
  double best_f = big;
  int patterns = 1;
  for (int i = 0; i < n; i++) patterns *= 3;
  for (int code = 0; code < patterns; code++) {
    std::vector<int> state(n);
    bool usable = true;
    std::vector<double> x(n, 0);
    std::vector<int> free_set;
    for (int i = 0, rest = code; i < n; i++, rest /= 3) {
      state[i] = rest % 3;
      if (state[i] == 0) {
        usable = usable && p.l[i] > -big;
        x[i] = p.l[i];
      } else if (state[i] == 1) {
        usable = usable && p.u[i] < big;
        x[i] = p.u[i];
      } else {
        free_set.push_back(i);
      }
    }
    if (!usable) continue;

    // Constraint rows over the free variables; a row that repeats another up to
    // sign is dropped once its right-hand side is checked.
    std::vector<std::vector<double>> E;
    std::vector<double> e_rhs;
    bool consistent = true;
    for (std::size_t r = 0; r < rows.size(); r++) {
      double rhs = targets[r];
      for (int i = 0; i < n; i++)
        if (state[i] != 2) rhs -= rows[r][i] * x[i];
      std::vector<double> row;
      for (int i : free_set) row.push_back(rows[r][i]);
      bool dependent = row.empty();
      double ratio = 0;
      for (std::size_t k = 0; k < E.size() && !dependent; k++) {
        for (double sign : {1.0, -1.0}) {
          bool same = true;
          for (std::size_t q = 0; q < row.size(); q++) same = same && row[q] == sign * E[k][q];
          if (same) {
            dependent = true;
            ratio = sign;
            if (std::fabs(rhs - sign * e_rhs[k]) > 1e-9) consistent = false;
            break;
          }
        }
      }
      if (row.empty() && std::fabs(rhs) > 1e-9) consistent = false;
      (void)ratio;
      if (!dependent) {
        E.push_back(row);
        e_rhs.push_back(rhs);
      }
    }
    if (!consistent) continue;

    const int f = static_cast<int>(free_set.size());
    const int m = f + static_cast<int>(E.size());
    if (f > 0) {
      std::vector<std::vector<double>> K(m, std::vector<double>(m, 0));
      std::vector<double> rhs(m, 0);
      for (int a = 0; a < f; a++) {
        const int i = free_set[a];
        double s = -p.c[i];
        for (int j = 0; j < n; j++)
          if (state[j] != 2) s -= p.H[i * n + j] * x[j];
        rhs[a] = s;
        for (int b = 0; b < f; b++) K[a][b] = p.H[i * n + free_set[b]];
        for (std::size_t r = 0; r < E.size(); r++) {
          K[a][f + r] = E[r][a];
          K[f + r][a] = E[r][a];
        }
      }
      for (std::size_t r = 0; r < E.size(); r++) rhs[f + r] = e_rhs[r];
      std::vector<double> solution;
      if (!solve_linear(K, rhs, solution)) continue;
      bool inside = true;
      for (int a = 0; a < f; a++) {
        const int i = free_set[a];
        x[i] = solution[a];
        inside = inside && x[i] >= p.l[i] - 1e-9 && x[i] <= p.u[i] + 1e-9;
      }
      if (!inside) continue;
    }
    const double value = objective(p, x);
    if (value < best_f) {
      best_f = value;
      best_x = x;
    }
  }
  return best_x;
}

int run(smo_solver& smo, entry kind, const quadratic_problem& qp, double* x) {
  switch (kind) {
    case entry::pair: return smo.smo_solve(qp, x);
    case entry::single: return smo.smo_solve_single(qp, x);
    case entry::const_sum: return smo.smo_solve_const_sum(qp, x);
  }
  return -1;
}

double weighted_sum(const std::vector<double>& w, const std::vector<double>& x) {
  double s = 0;
  for (std::size_t i = 0; i < x.size(); i++) s += w[i] * x[i];
  return s;
}

// Each placing on a bound moves a variable by at most is_zero; a few of them
// may add up over one solve.
const double sum_tolerance = 1e-8;

void check_solution(const random_problem& p, entry kind, const smo_solver& smo, int result,
                    const std::vector<double>& x) {
  // The const-sum entry compares its start and end objectives summed in
  // different orders, so a start that is already optimal may come back as 1.
  const double f0 = objective(p, p.x0);
  const bool no_gain = objective(p, x) >= f0 - 1e-12 * (1 + std::fabs(f0));
  const bool converged = result == 0 || (kind == entry::const_sum && result == 1 && no_gain);
  EXPECT_TRUE(converged) << "result " << result;
  for (int i = 0; i < p.n; i++) {
    EXPECT_GE(x[i], p.l[i]) << "x[" << i << "]";
    EXPECT_LE(x[i], p.u[i]) << "x[" << i << "]";
  }
  const double lambda = kind == entry::single ? 0 : smo.get_lambda_eq();
  const double nu = kind == entry::const_sum ? smo.get_lambda_nu() : 0;
  if (converged) {
    // Fresh gradient against the solver's running one: allow for rounding.
    EXPECT_LE(largest_violation(p, x, lambda, nu), smo.get_max_allowed_error() + 1e-9);
  }
  if (kind != entry::single) {
    EXPECT_NEAR(weighted_sum(p.A, x), weighted_sum(p.A, p.x0), sum_tolerance);
  }
  if (kind == entry::const_sum) {
    const std::vector<double> ones(p.n, 1.0);
    EXPECT_NEAR(weighted_sum(ones, x), weighted_sum(ones, p.x0), sum_tolerance);
  }
}

class SmoRandomProblems : public ::testing::TestWithParam<entry> {};

TEST_P(SmoRandomProblems, ConvergeToPointsMeetingTheOptimalityConditions) {
  const entry kind = GetParam();
  std::mt19937 gen(20240611u + static_cast<unsigned>(kind));
  for (int trial = 0; trial < 400; trial++) {
    const int n = 2 + trial % 11;
    random_problem p = make_problem(gen, n);
    SCOPED_TRACE(std::string(entry_name(kind)) + " trial " + std::to_string(trial) + " n " +
                 std::to_string(n));
    std::vector<double> x = p.x0;
    smo_solver smo;
    const int result = run(smo, kind, p.qp, x.data());
    check_solution(p, kind, smo, result, x);
  }
}

TEST_P(SmoRandomProblems, MatchTheOptimumFoundByEnumeration) {
  const entry kind = GetParam();
  std::mt19937 gen(7u + static_cast<unsigned>(kind));
  for (int trial = 0; trial < 300; trial++) {
    const int n = 2 + trial % 3;
    random_problem p = make_problem(gen, n);
    SCOPED_TRACE(std::string(entry_name(kind)) + " trial " + std::to_string(trial) + " n " +
                 std::to_string(n));
    const std::vector<double> best = enumerated_optimum(p, kind);
    ASSERT_EQ(best.size(), static_cast<std::size_t>(n));

    std::vector<double> x = p.x0;
    smo_solver smo;
    // Tighter than the default, but not below what the rounded objective check of
    // a step can still resolve (about 1e-7 at these magnitudes).
    smo.init(1e-10, 1e-6, 100000);
    const int result = run(smo, kind, p.qp, x.data());
    check_solution(p, kind, smo, result, x);
    // Violations up to 1e-6 with curvature of at least 0.1 (the ridge) leave x
    // within a few 1e-5 of the optimum.
    for (int i = 0; i < n; i++) EXPECT_NEAR(x[i], best[i], 1e-4) << "x[" << i << "]";
    EXPECT_LE(objective(p, x), objective(p, best) + 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(AllEntryPoints, SmoRandomProblems,
                         ::testing::Values(entry::pair, entry::single, entry::const_sum),
                         [](const ::testing::TestParamInfo<entry>& info) {
                           return std::string(entry_name(info.param));
                         });

}  // namespace

}  // namespace marlin
