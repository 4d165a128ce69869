// Class weights: the sides they weigh, and trainings under them against the
// same trainings with the cost multipliers set by hand.

#include "trainer/class_weights.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/random.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_radial.h"
#include "learner/support/console_capture.h"
#include "learner/support/example_sets.h"
#include "trainer/svm_multiclass.h"
#include "trainer/svm_pattern.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;
using marlin_testing::dense_row;
using marlin_testing::make_set;

parameter_set weighted(const std::vector<class_weight>& weights) {
  parameter_set p;
  p.is_pattern = 1;
  p.scale_y = 0;
  p.C = 2;
  p.verbosity = 0;
  p.class_weights = weights;
  return p;
}

TEST(ClassWeights, TheLastLineOfAClassOrOfASideWins) {
  parameter_set p = weighted({{3, 5}, {-1, 0.5}, {3, 2}, {7, 4}});
  EXPECT_EQ(weight_of_class(p, 3), 2);
  EXPECT_EQ(weight_of_class(p, -1), 0.5);
  EXPECT_EQ(weight_of_class(p, 0), 1);
  weigh_sides(p, -1, 0);
  EXPECT_EQ(p.weight_pos, 0.5);
  EXPECT_EQ(p.weight_neg, 1);
  weigh_binary_sides(p);  // positive labels 3, 3, 7; negative -1
  EXPECT_EQ(p.weight_pos, 4);
  EXPECT_EQ(p.weight_neg, 0.5);
}

TEST(ClassWeights, WarnOfEveryClassNoTrainingExampleHas) {
  const auto training = make_set({{{0}, 1}, {{1}, -1}});
  parameter_set p = weighted({{1, 5}, {2, 3}, {-1, 2}, {0.5, 2}});
  p.verbosity = 1;
  console_capture out;
  warn_absent_classes(p, *training);
  EXPECT_EQ(out.text(),
            "*** WARNING: no training example is of class 2, its weight has no effect\n"
            "*** WARNING: no training example is of class 0.5, its weight has no effect\n");
  p.verbosity = 0;
  console_capture quiet;
  warn_absent_classes(p, *training);
  EXPECT_EQ(quiet.text(), "");
}

// Two overlapping clouds on a line, so that some multipliers sit at their
// bounds and the bounds decide the solution.
std::vector<dense_row> overlapping() {
  std::vector<dense_row> rows;
  const double at[] = {0, 0.4, 1.1, 1.9, 2.2, 2.6, 3.1, 1.5, 2.4, 3.3, 4.1, 4.6, 0.9, 5.2};
  for (int i = 0; i < 14; ++i) rows.push_back({{at[i]}, i < 7 ? 1.0 : -1.0});
  return rows;
}

struct trained {
  double target;
  std::vector<double> alphas;
};

trained train_binary(const parameter_set& p) {
  auto set = make_set(overlapping());
  kernel_radial k;
  k.gamma = 0.7;
  bound_kernel bound(k);
  bound.init(p.kernel_cache, set.get());
  svm_pattern machine;
  machine.init(&bound, p);
  machine.set_verbosity(0);
  console_capture quiet;
  // The working set is filled up with random draws: each training starts
  // the sequence afresh.
  marlin_random::reset();
  machine.train(set.get());
  std::vector<double> alphas;
  for (int i = 0; i < set->size(); ++i) alphas.push_back(set->get_alpha(i));
  return {machine.outcome_of_run().target, alphas};
}

// A weight on class +1 prices its errors as L- does, one on class -1 as L+
// does, and under balance_cost they multiply the class shares.
TEST(ClassWeights, SideWeightsTrainAsTheCostMultipliersTheyStandFor) {
  struct weight_case {
    std::string name;
    double weight_pos, weight_neg;
    int balance;
    double Lpos, Lneg;  // the multipliers by hand
  };
  const std::vector<weight_case> cases = {
      {"class_plus_1", 5, 1, 0, 1, 5},
      {"class_minus_1", 1, 0.25, 0, 0.25, 1},
      {"both", 3, 0.5, 0, 0.5, 3},
      // 7 examples of each class: the shares are 1/2.
      {"balanced", 3, 0.5, 1, 0.5 * 0.5, 0.5 * 3},
  };
  for (const weight_case& c : cases) {
    parameter_set by_weight = weighted({});
    by_weight.weight_pos = c.weight_pos;
    by_weight.weight_neg = c.weight_neg;
    by_weight.balance_cost = c.balance;
    parameter_set by_hand = weighted({});
    by_hand.Lpos = c.Lpos;
    by_hand.Lneg = c.Lneg;
    const trained a = train_binary(by_weight), b = train_binary(by_hand);
    EXPECT_EQ(a.target, b.target) << c.name;
    EXPECT_EQ(a.alphas, b.alphas) << c.name;
    EXPECT_NE(a.target, train_binary(weighted({})).target) << c.name;
  }
}

// Each pair (i, j) trains with its class i's weight on class +1 and class
// j's on class -1: pair by pair, the target of the binary machine with those
// multipliers.
TEST(ClassWeights, EachPairOfClassesUsesTheWeightsOfItsTwoClasses) {
  std::vector<dense_row> rows;
  const double labels[3] = {-2, 0.5, 7};
  for (int i = 0; i < 15; ++i) rows.push_back({{double(i % 5) + 1.3 * (i / 5)}, labels[i / 5]});
  const std::vector<class_weight> weights = {{-2, 4}, {7, 0.5}};
  parameter_set p = weighted(weights);
  p.is_multiclass = 1;
  auto training = make_set(rows);
  kernel_radial k;
  k.gamma = 0.5;
  bound_kernel bound(k);
  svm_multiclass machine(bound, p, class_order(*training),
                         [] { return std::make_unique<svm_pattern>(); });
  console_capture quiet;
  marlin_random::reset();
  machine.train(*training, 0);
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int q = 0; q < 3; ++q) {
    std::vector<dense_row> pair_rows;
    for (const dense_row& r : rows) {
      if (r.y == labels[pairs[q][0]]) pair_rows.push_back({r.x, 1});
      if (r.y == labels[pairs[q][1]]) pair_rows.push_back({r.x, -1});
    }
    auto alone = make_set(pair_rows);
    kernel_radial own;
    own.gamma = 0.5;
    bound_kernel bound_own(own);
    bound_own.init(p.kernel_cache, alone.get());
    parameter_set by_hand = weighted({});
    by_hand.Lneg = weight_of_class(p, labels[pairs[q][0]]);
    by_hand.Lpos = weight_of_class(p, labels[pairs[q][1]]);
    svm_pattern binary;
    binary.init(&bound_own, by_hand);
    binary.set_verbosity(0);
    marlin_random::reset();
    binary.train(alone.get());
    EXPECT_DOUBLE_EQ(machine.reports()[q].target, binary.outcome_of_run().target) << q;
  }
}

}  // namespace

}  // namespace marlin
