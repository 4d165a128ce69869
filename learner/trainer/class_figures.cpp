/*
 * Reduces the scored examples of a tested set to one figure, the balanced accuracy or the area
 * under the ROC curve. Scores of several tested sets can first be joined by append, which keeps
 * decisions and targets in step so that entry k of both stays one example. The labels flag then
 * decides whether balanced accuracy takes the decisions as signed values or as predicted labels.
 * Without the examples a figure needs, the result is not a number rather than zero.
 */
#include "trainer/class_figures.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <numeric>

namespace marlin {

// The flag comes from the latest set appended, even an empty one, so sets joined together must
// agree on it.
void scored_examples::append(const scored_examples& more) {
  decisions.insert(decisions.end(), more.decisions.begin(), more.decisions.end());
  targets.insert(targets.end(), more.targets.begin(), more.targets.end());
  labels = more.labels;
}

namespace {

// A target or a decision of exactly 0 counts as negative. With 2 of 4 positives and 3 of 3
// negatives right, the result is (0.5 + 1) / 2 = 0.75.
double two_class_balanced_accuracy(const scored_examples& s) {
  double positives = 0, negatives = 0, tp = 0, tn = 0;
  for (std::size_t k = 0; k < s.targets.size(); ++k) {
    if (s.targets[k] > 0) {
      positives += 1;
      if (s.decisions[k] > 0) tp += 1;
    } else {
      negatives += 1;
      if (s.decisions[k] <= 0) tn += 1;
    }
  }
  // A set of one class has that class's recall alone.
  if (positives == 0 && negatives == 0) return std::numeric_limits<double>::quiet_NaN();
  if (positives == 0) return tn / negatives;
  if (negatives == 0) return tp / positives;
  return (tp / positives + tn / negatives) / 2;
}

// Labels are compared exactly, in the order they first appear.
double label_balanced_accuracy(const scored_examples& s) {
  std::vector<double> classes;
  std::vector<double> members, hits;
  for (std::size_t k = 0; k < s.targets.size(); ++k) {
    const auto at = std::find(classes.begin(), classes.end(), s.targets[k]);
    // Taken before the push below: for a new label it is the old size, which is the index the
    // label is about to get.
    const std::size_t c = static_cast<std::size_t>(at - classes.begin());
    if (at == classes.end()) {
      classes.push_back(s.targets[k]);
      members.push_back(0);
      hits.push_back(0);
    }
    members[c] += 1;
    if (s.decisions[k] == s.targets[k]) hits[c] += 1;
  }
  if (classes.empty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  // No division by zero here, since a class enters the list together with its first member.
  // Targets 1, 1, 2 predicted as 1, 3, 2 give (1/2 + 1/1) / 2 = 0.75; label 3 is no target and
  // forms no class.
  for (std::size_t c = 0; c < classes.size(); ++c) sum += hits[c] / members[c];
  return sum / static_cast<double>(classes.size());
}

}  // namespace

double balanced_accuracy(const scored_examples& s) {
  return s.labels ? label_balanced_accuracy(s) : two_class_balanced_accuracy(s);
}

// Ascending by decision value; each run of equal values counts its
// positives above the negatives below it, and half against its own.
double roc_auc(const scored_examples& s) {
  // Positions are sorted instead of values, so that each decision still leads to its target.
  std::vector<std::size_t> order(s.decisions.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&s](std::size_t a, std::size_t b) { return s.decisions[a] < s.decisions[b]; });
  double above = 0, negatives_below = 0, positives = 0;
  for (std::size_t k = 0; k < order.size();) {
    double run_positives = 0, run_negatives = 0;
    const double value = s.decisions[order[k]];
    for (; k < order.size() && s.decisions[order[k]] == value; ++k) {
      if (s.targets[order[k]] > 0) {
        run_positives += 1;
      } else {
        run_negatives += 1;
      }
    }
    // Must come before negatives_below takes in this run, or ties would count in full. Decisions
    // 1, 2, 2, 3 with targets -, +, -, + add 0, then 1 + 0.5, then 2: 3.5 of 4 pairs, 0.875.
    above += run_positives * negatives_below + 0.5 * run_positives * run_negatives;
    negatives_below += run_negatives;
    positives += run_positives;
  }
  if (positives == 0 || negatives_below == 0) return std::numeric_limits<double>::quiet_NaN();
  return above / (positives * negatives_below);
}

}  // namespace marlin
