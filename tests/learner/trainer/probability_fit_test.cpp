// The probability fits: Platt's sigmoid against its optimality conditions
// and a case solved by hand, the coupling of pairs against class
// probabilities that the pairs were made from, the Laplace scale.

#include "trainer/probability_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace marlin {

namespace {

// The gradient of the negative log-likelihood at s, with the regularised
// targets, computed the plain way.
std::vector<double> likelihood_gradient(const sigmoid& s, const std::vector<double>& f,
                                        const std::vector<char>& positive) {
  double n_pos = 0, n_neg = 0;
  for (const char p : positive) (p ? n_pos : n_neg) += 1;
  double gA = 0, gB = 0;
  for (std::size_t i = 0; i < f.size(); ++i) {
    const double t = positive[i] ? (n_pos + 1) / (n_pos + 2) : 1 / (n_neg + 2);
    const double p = 1 / (1 + std::exp(s.A * f[i] + s.B));
    gA += f[i] * (t - p);
    gB += t - p;
  }
  return {gA, gB};
}

TEST(FitSigmoid, ZeroDecisionValuesGiveTheMeanTarget) {
  // Three of class +1, one of -1, all at f = 0: P(+1 | 0) must be the mean
  // target, (3 * 4/5 + 1/3) / 4.
  const sigmoid s = fit_sigmoid({0, 0, 0, 0}, {1, 1, 1, 0});
  EXPECT_NEAR(s.probability(0), (3 * 0.8 + 1.0 / 3) / 4, 1e-6);
}

TEST(FitSigmoid, MeetsTheOptimalityConditionsOnOverlappingClasses) {
  struct fit_case {
    std::string name;
    std::vector<double> f;
    std::vector<char> positive;
  };
  const std::vector<fit_case> cases = {
      {"overlap",
       {-2, -1.5, -1, -0.2, 0.3, -0.4, 0.5, 1, 1.4, 2.5},
       {0, 0, 0, 1, 0, 0, 1, 1, 1, 1}},
      {"separable", {-3, -2, -1, 1, 2, 3}, {0, 0, 0, 1, 1, 1}},
      {"large values", {-300, -100, 50, 400, 20, -20}, {0, 0, 1, 1, 0, 1}},
  };
  for (const fit_case& c : cases) {
    const sigmoid s = fit_sigmoid(c.f, c.positive);
    const std::vector<double> g = likelihood_gradient(s, c.f, c.positive);
    EXPECT_LT(std::fabs(g[0]), 1e-4) << c.name;
    EXPECT_LT(std::fabs(g[1]), 1e-4) << c.name;
    // Class +1 lies at large f: P(+1 | f) grows with f.
    EXPECT_LT(s.A, 0) << c.name;
    EXPECT_TRUE(std::isfinite(s.probability(1e6)) && std::isfinite(s.probability(-1e6))) << c.name;
  }
}

TEST(CouplePairs, RecoversTheClassProbabilitiesThePairsWereMadeFrom) {
  const std::vector<std::vector<double>> truths = {
      {0.6, 0.4}, {0.5, 0.3, 0.2}, {0.1, 0.2, 0.3, 0.4}, {0.97, 0.01, 0.01, 0.005, 0.005}};
  for (const std::vector<double>& p : truths) {
    const std::size_t k = p.size();
    std::vector<std::vector<double>> r(k, std::vector<double>(k, 0.0));
    for (std::size_t i = 0; i < k; ++i)
      for (std::size_t j = 0; j < k; ++j)
        if (i != j) r[i][j] = p[i] / (p[i] + p[j]);
    const std::vector<double> got = couple_pairs(r);
    ASSERT_EQ(got.size(), k);
    for (std::size_t i = 0; i < k; ++i) EXPECT_NEAR(got[i], p[i], 1e-12) << k << " classes, " << i;
  }
}

TEST(CouplePairs, InconsistentPairsGiveAProbabilityVector) {
  // A cycle: 0 beats 1, 1 beats 2, 2 beats 0, all by 0.8; by symmetry 1/3 each.
  const std::vector<std::vector<double>> r = {{0, 0.8, 0.2}, {0.2, 0, 0.8}, {0.8, 0.2, 0}};
  const std::vector<double> got = couple_pairs(r);
  for (const double p : got) EXPECT_NEAR(p, 1.0 / 3, 1e-12);
}

TEST(LaplaceScale, MeanAbsoluteResidualWithoutTheOutliers) {
  EXPECT_DOUBLE_EQ(laplace_scale({1, -1, 2, -2}), 1.5);
  // Thirty residuals of size 1 and one of 100: the deviation is
  // sqrt(10030 / 31) = 17.99, so 100 lies beyond 5 of them and is left out.
  std::vector<double> residuals(30, 1.0);
  for (int i = 0; i < 30; i += 2) residuals[i] = -1;
  residuals.push_back(100);
  EXPECT_DOUBLE_EQ(laplace_scale(residuals), 1);
  // With 20 of them, 5 deviations (sqrt(10020 / 21) = 21.8) reach past 100.
  residuals.erase(residuals.begin(), residuals.begin() + 10);
  EXPECT_DOUBLE_EQ(laplace_scale(residuals), (20 + 100) / 21.0);
  EXPECT_EQ(laplace_scale({}), 0);
}

}  // namespace

}  // namespace marlin
