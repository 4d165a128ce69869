// Class probabilities from decision rows and their scores.

#include "driver/probability_outputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trainer/probability_fit.h"

namespace marlin {

namespace {

TEST(ClassProbabilities, TwoClassesAreTheSigmoidAndItsComplement) {
  const std::vector<double> model = {-2, 0.5};
  const std::vector<double> p = class_probabilities(model, 2, {0.25});
  // 1 / (1 + exp(-2 * 0.25 + 0.5)) = 1/2.
  EXPECT_DOUBLE_EQ(p[0], 0.5);
  EXPECT_DOUBLE_EQ(p[1], 0.5);
  const std::vector<double> q = class_probabilities(model, 2, {1.25});
  EXPECT_NEAR(q[0], 1 / (1 + std::exp(-2.0)), 1e-15);
  EXPECT_NEAR(q[0] + q[1], 1, 1e-15);
}

TEST(ClassProbabilities, SeveralClassesCoupleTheirPairsInPairOrder) {
  // Pairs (0,1), (0,2), (1,2) with sigmoids of A = -1, B = 0, and decision
  // values that make r01 = p0/(p0+p1) etc. for p = (0.5, 0.3, 0.2).
  const double p[3] = {0.5, 0.3, 0.2};
  const auto logit = [](double r) { return std::log(r / (1 - r)); };
  const std::vector<double> decisions = {logit(p[0] / (p[0] + p[1])), logit(p[0] / (p[0] + p[2])),
                                         logit(p[1] / (p[1] + p[2]))};
  const std::vector<double> model = {-1, 0, -1, 0, -1, 0};
  const std::vector<double> got = class_probabilities(model, 3, decisions);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], p[c], 1e-9) << c;
}

TEST(ScoreProbabilities, LogLossAndBrierByHand) {
  const std::vector<std::vector<double>> rows = {{0.8, 0.2}, {0.4, 0.6}, {1, 0}};
  // True classes 0, 0 and none: -log 0.8, -log 0.4, -log 1e-15.
  const probability_scores s = score_probabilities(rows, {0, 0, -1});
  EXPECT_NEAR(s.log_loss, (-std::log(0.8) - std::log(0.4) - std::log(1e-15)) / 3, 1e-12);
  // (0.04 + 0.04) + (0.36 + 0.36) + (1 + 0).
  EXPECT_NEAR(s.brier, (0.08 + 0.72 + 1) / 3, 1e-12);
}

}  // namespace

}  // namespace marlin
