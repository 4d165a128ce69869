#include "trainer/probability_fit.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace marlin {

namespace {

// log(1 + exp(-|t|)) and the two logistic halves, without overflow for
// large |t|.
double log1p_exp_neg(double t) { return std::log1p(std::exp(-std::fabs(t))); }

// The negative log-likelihood of (A, B) with targets t.
double sigmoid_loss(double A, double B, const std::vector<double>& f,
                    const std::vector<double>& t) {
  double loss = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const double z = f[i] * A + B;
    loss += (z >= 0 ? t[i] * z : (t[i] - 1) * z) + log1p_exp_neg(z);
  }
  return loss;
}

struct newton_terms {
  double h11 = 1e-12, h22 = 1e-12, h21 = 0;  // the Hessian, kept positive definite
  double g1 = 0, g2 = 0;                     // the gradient
};

newton_terms newton_at(double A, double B, const std::vector<double>& f,
                       const std::vector<double>& t) {
  newton_terms n;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const double z = f[i] * A + B;
    // p = 1 / (1 + exp(z)), q = 1 - p, each from the side that cannot overflow.
    const double e = std::exp(-std::fabs(z));
    const double p = z >= 0 ? e / (1 + e) : 1 / (1 + e);
    const double q = z >= 0 ? 1 / (1 + e) : e / (1 + e);
    const double d2 = p * q, d1 = t[i] - p;
    n.h11 += f[i] * f[i] * d2;
    n.h22 += d2;
    n.h21 += f[i] * d2;
    n.g1 += f[i] * d1;
    n.g2 += d1;
  }
  return n;
}

}  // namespace

double sigmoid::probability(double f) const {
  const double z = A * f + B;
  const double e = std::exp(-std::fabs(z));
  return z >= 0 ? e / (1 + e) : 1 / (1 + e);
}

sigmoid fit_sigmoid(const std::vector<double>& f, const std::vector<char>& positive) {
  double n_pos = 0, n_neg = 0;
  for (const char p : positive) (p ? n_pos : n_neg) += 1;
  const double hi = (n_pos + 1) / (n_pos + 2), lo = 1 / (n_neg + 2);
  std::vector<double> t(f.size());
  for (std::size_t i = 0; i < f.size(); ++i) t[i] = positive[i] ? hi : lo;
  sigmoid s{0, std::log((n_neg + 1) / (n_pos + 1))};
  double loss = sigmoid_loss(s.A, s.B, f, t);
  for (int iteration = 0; iteration < 100; ++iteration) {
    const newton_terms n = newton_at(s.A, s.B, f, t);
    if (std::fabs(n.g1) < 1e-5 && std::fabs(n.g2) < 1e-5) break;
    const double det = n.h11 * n.h22 - n.h21 * n.h21;
    const double dA = -(n.h22 * n.g1 - n.h21 * n.g2) / det;
    const double dB = -(-n.h21 * n.g1 + n.h11 * n.g2) / det;
    const double slope = n.g1 * dA + n.g2 * dB;
    double step = 1;
    for (; step >= 1e-10; step /= 2) {
      const double A = s.A + step * dA, B = s.B + step * dB;
      const double trial = sigmoid_loss(A, B, f, t);
      if (trial < loss + 1e-4 * step * slope) {
        s = {A, B};
        loss = trial;
        break;
      }
    }
    // No step decreases the loss enough: (A, B) is as good as it gets.
    if (step < 1e-10) break;
  }
  return s;
}

namespace {

// Solves M x = v in place by elimination with partial pivoting.
std::vector<double> solve(std::vector<std::vector<double>> M, std::vector<double> v) {
  const std::size_t n = v.size();
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(M[r][c]) > std::fabs(M[pivot][c])) pivot = r;
    std::swap(M[c], M[pivot]);
    std::swap(v[c], v[pivot]);
    for (std::size_t r = c + 1; r < n; ++r) {
      const double m = M[r][c] / M[c][c];
      for (std::size_t k = c; k < n; ++k) M[r][k] -= m * M[c][k];
      v[r] -= m * v[c];
    }
  }
  std::vector<double> x(n);
  for (std::size_t c = n; c-- > 0;) {
    double s = v[c];
    for (std::size_t k = c + 1; k < n; ++k) s -= M[c][k] * x[k];
    x[c] = s / M[c][c];
  }
  return x;
}

}  // namespace

// The minimiser solves [Q e; e' 0] [p; b] = [0; 1] with Q_ii = sum_{j != i}
// r[j][i]^2 and Q_ij = -r[j][i] r[i][j]; Q is positive semi-definite, so the
// solution is the minimum, and its entries are not negative up to rounding,
// which is cut off.
std::vector<double> couple_pairs(const std::vector<std::vector<double>>& r) {
  const std::size_t k = r.size();
  std::vector<std::vector<double>> M(k + 1, std::vector<double>(k + 1, 0.0));
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      if (i == j) continue;
      M[i][i] += r[j][i] * r[j][i];
      M[i][j] = -r[j][i] * r[i][j];
    }
    M[i][k] = M[k][i] = 1;
  }
  std::vector<double> v(k + 1, 0.0);
  v[k] = 1;
  std::vector<double> p = solve(M, v);
  p.resize(k);
  double total = 0;
  for (double& x : p) total += x = std::fmax(x, 0.0);
  for (double& x : p) x /= total;
  return p;
}

double laplace_scale(const std::vector<double>& residuals) {
  if (residuals.empty()) return 0;
  double squares = 0;
  for (const double z : residuals) squares += z * z;
  const double deviation = std::sqrt(squares / residuals.size());
  double sum = 0;
  int kept = 0;
  for (const double z : residuals) {
    if (std::fabs(z) > 5 * deviation) continue;
    sum += std::fabs(z);
    ++kept;
  }
  return kept > 0 ? sum / kept : 0;
}

}  // namespace marlin
