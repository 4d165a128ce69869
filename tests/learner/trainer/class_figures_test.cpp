// Balanced accuracy and the area under the ROC curve, on cases worked out
// by hand, and against scikit-learn's metrics where it is installed.

#include "trainer/class_figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace marlin {
namespace {

struct figures_case {
  const char* name;
  std::vector<double> decisions;
  std::vector<double> targets;
  double balanced;
  double auc;
};

// Each figure traced in the name: recall and specificity, and the pairs
// (positive above negative) of the AUC.
const figures_case two_class_cases[] = {
    // TP 2 of 2, TN 2 of 2; all 4 pairs ordered.
    {"separated", {2, 1, -1, -2}, {1, 1, -1, -1}, 1.0, 1.0},
    // Recall 1/2, specificity 1; pairs (3,-3), (-0.5,-3): both above.
    {"missed_positive_ranked_right", {3, -3, -0.5}, {1, -1, 1}, 0.75, 1.0},
    // Recall 1/2, specificity 1/2; pairs: (1>0.5) (1>-1) (-2<0.5) (-2<-1): 2 of 4.
    {"half_right", {1, -2, 0.5, -1}, {1, 1, -1, -1}, 0.5, 0.5},
    // A tie between a positive and a negative counts half: (0.3=0.3) half,
    // (0.3>-1) one; (-2<0.3), (-2<-1): 1.5 of 4. A decision of 0 is negative.
    {"tie_counts_half", {0.3, -2, 0.3, -1}, {1, 1, -1, -1}, 0.5, 0.375},
    // 3 positives, 1 negative: recall 3/3, specificity 0; ranks: 5>1, 0.5<1, 2>1.
    {"unequal_classes", {5, 0.5, 2, 1}, {1, 1, 1, -1}, 0.5, 2.0 / 3},
    // Zero decision of a positive is a miss: recall 0, specificity 1.
    {"zero_is_negative", {0, -1}, {1, -1}, 0.5, 1.0},
};

TEST(class_figures, TwoClassesByHand) {
  for (const figures_case& c : two_class_cases) {
    scored_examples s{c.decisions, c.targets, false};
    EXPECT_DOUBLE_EQ(balanced_accuracy(s), c.balanced) << c.name;
    EXPECT_DOUBLE_EQ(roc_auc(s), c.auc) << c.name;
  }
}

TEST(class_figures, OneClassHasItsOwnRecallAndNoArea) {
  const scored_examples negatives{{-1, 2, -3}, {-1, -1, -1}, false};
  EXPECT_DOUBLE_EQ(balanced_accuracy(negatives), 2.0 / 3);
  EXPECT_TRUE(std::isnan(roc_auc(negatives)));
  const scored_examples none{{}, {}, false};
  EXPECT_TRUE(std::isnan(balanced_accuracy(none)));
}

// Labels: class 0 has 2 of 2 right, class 1 has 1 of 3, class 2 has 0 of 1:
// (1 + 1/3 + 0) / 3.
TEST(class_figures, SeveralClassesAverageTheirRecalls) {
  const scored_examples s{{0, 0, 1, 2, 2, 1}, {0, 0, 1, 1, 1, 2}, true};
  EXPECT_DOUBLE_EQ(balanced_accuracy(s), (1 + 1.0 / 3 + 0) / 3);
}

TEST(class_figures, AppendPoolsInOrder) {
  scored_examples pooled;
  pooled.append({{1, -1}, {1, -1}, false});
  pooled.append({{0.5}, {-1}, false});
  EXPECT_EQ(pooled.decisions, (std::vector<double>{1, -1, 0.5}));
  EXPECT_EQ(pooled.targets, (std::vector<double>{1, -1, -1}));
  // Pairs: (1>-1), (1>0.5).
  EXPECT_DOUBLE_EQ(roc_auc(pooled), 1.0);
  EXPECT_DOUBLE_EQ(balanced_accuracy(pooled), (1 + 0.5) / 2);
}

// Debian's python3-sklearn: balanced_accuracy_score on the signs and
// roc_auc_score on the values, for random sets with many ties.
std::string sklearn_figures(const std::vector<scored_examples>& sets) {
  std::ostringstream script;
  script.precision(17);
  script << "import sys\ntry:\n from sklearn.metrics import balanced_accuracy_score, "
            "roc_auc_score\nexcept ImportError:\n print('missing'); sys.exit(0)\n";
  for (const scored_examples& s : sets) {
    script << "d=[";
    for (const double v : s.decisions) script << v << ",";
    script << "]\nt=[";
    for (const double v : s.targets) script << v << ",";
    script << "]\nprint(repr(balanced_accuracy_score([x>0 for x in t],[x>0 for x in d])), "
              "repr(roc_auc_score([x>0 for x in t], d)))\n";
  }
  const std::string path = testing::TempDir() + "class_figures_sklearn.py";
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return "";
  std::fputs(script.str().c_str(), f);
  std::fclose(f);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> p(
      popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r"), pclose);
  if (!p) return "";
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p.get())) out += buffer;
  return out;
}

TEST(class_figures, EqualScikitLearnsMetrics) {
  std::mt19937 draw(7);
  std::vector<scored_examples> sets;
  for (int n : {5, 17, 64, 200}) {
    scored_examples s;
    for (int k = 0; k < n; ++k) {
      // Values on a coarse grid, so that ties are frequent.
      s.decisions.push_back(static_cast<int>(draw() % 21) / 4.0 - 2.5);
      s.targets.push_back(k % 3 == 0 || draw() % 2 ? 1 : -1);
    }
    s.targets[1] = -1;
    sets.push_back(s);
  }
  const std::string out = sklearn_figures(sets);
  if (out.empty() || out.rfind("missing", 0) == 0)
    GTEST_SKIP() << "python3-sklearn is not installed for /usr/bin/python3";
  std::istringstream lines(out);
  for (const scored_examples& s : sets) {
    double balanced = 0, auc = 0;
    ASSERT_TRUE(lines >> balanced >> auc) << out;
    EXPECT_NEAR(balanced_accuracy(s), balanced, 1e-12);
    EXPECT_NEAR(roc_auc(s), auc, 1e-12);
  }
}

}  // namespace
}  // namespace marlin
