/*
 * Decides where each fold starts and reorders the example set so that every fold is one unbroken
 * run of positions. Plain folds cut the set by example count; group folds first bring the members
 * of each group together and then cut by group count, so no group is split. The starts are valid
 * only while the set keeps the order given here.
 */
#include "driver/fold_plan.h"

#include <algorithm>
#include <cstddef>

#include "common/random.h"
#include "driver/cross_validation.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

// Returns labels.size() for a label not yet listed, which count_groups takes as the slot of a new
// group.
std::size_t group_index(const std::vector<double>& labels, double g) {
  return static_cast<std::size_t>(std::find(labels.begin(), labels.end(), g) - labels.begin());
}

// The exchanges of example_set::permute, on a list.
void shuffle(std::vector<std::size_t>& order) {
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const long long r = marlin_random::next();
    // Scales r from a range of 32768 values down to 0..i: r = 16384 with i = 3 gives 2.
    const std::size_t j = static_cast<std::size_t>(r * static_cast<long long>(i + 1) / 32768);
    std::swap(order[i], order[j]);
  }
}

// Puts example wanted[k] at slot k, for every k.
void arrange(example_set& set, const std::vector<int>& wanted) {
  // slot_of[e] is where example e now stands, held_at[k] which example stands at slot k; both use
  // the numbering before the first swap. For wanted = {2, 0, 1}, slots 0 and 2 are swapped, then 1
  // and 2, and slot 2 is already right. `wanted` must name each example exactly once.
  const std::size_t n = wanted.size();
  std::vector<int> slot_of(n), held_at(n);
  for (std::size_t k = 0; k < n; ++k) slot_of[k] = held_at[k] = static_cast<int>(k);
  for (std::size_t k = 0; k < n; ++k) {
    const int from = slot_of[static_cast<std::size_t>(wanted[k])];
    if (from == static_cast<int>(k)) continue;
    set.swap(static_cast<int>(k), from);
    const int moved = held_at[k];
    held_at[k] = wanted[k];
    held_at[static_cast<std::size_t>(from)] = moved;
    slot_of[static_cast<std::size_t>(wanted[k])] = static_cast<int>(k);
    slot_of[static_cast<std::size_t>(moved)] = from;
  }
  // The pair multipliers follow the order of the examples.
  for (saved_pair& pair : set.classes().pairs) pair.alphas.clear();
}

fold_plan plan_example_folds(example_set& set, const parameter_set& p, int folds) {
  if (p.cv_inorder != 1) set.permute();
  fold_plan plan;
  plan.folds = folds;
  for (int f = 0; f <= folds; ++f) plan.starts.push_back(fold_boundary(f, set.size(), folds));
  return plan;
}

fold_plan plan_group_folds(example_set& set, const parameter_set& p, int folds) {
  const group_count groups = count_groups(set);
  const std::size_t G = groups.labels.size();
  std::vector<std::size_t> order(G);
  for (std::size_t g = 0; g < G; ++g) order[g] = g;
  // With as many folds as groups each fold is one group, so the groups stay in order of first
  // appearance.
  if (p.cv_inorder != 1 && static_cast<std::size_t>(folds) < G) shuffle(order);
  // Position of each group in the dealt order.
  std::vector<std::size_t> place(G);
  for (std::size_t q = 0; q < G; ++q) place[order[q]] = q;
  std::vector<std::vector<int>> members(G);
  for (int i = 0; i < set.size(); ++i)
    members[place[group_index(groups.labels, set.get_group(i))]].push_back(i);
  std::vector<int> wanted;
  std::vector<int> first_of_place;
  for (const std::vector<int>& m : members) {
    first_of_place.push_back(static_cast<int>(wanted.size()));
    wanted.insert(wanted.end(), m.begin(), m.end());
  }
  // The extra entry closes the last fold, whose boundary is G.
  first_of_place.push_back(set.size());
  arrange(set, wanted);
  fold_plan plan;
  plan.folds = folds;
  // Groups of 4, 1, 3 and 2 examples begin at 0, 4, 5 and 8; two folds start at 0 and 5. Folds are
  // even in groups, not in examples.
  for (int f = 0; f <= folds; ++f)
    plan.starts.push_back(
        first_of_place[static_cast<std::size_t>(fold_boundary(f, static_cast<int>(G), folds))]);
  return plan;
}

}  // namespace

// Groups are listed in order of first appearance: labels 7, 3, 7 give labels {7, 3} and sizes {2,
// 1}.
group_count count_groups(const example_set& set) {
  group_count c;
  for (int i = 0; i < set.size(); ++i) {
    const std::size_t g = group_index(c.labels, set.get_group(i));
    if (g == c.labels.size()) {
      c.labels.push_back(set.get_group(i));
      c.sizes.push_back(0);
    }
    ++c.sizes[g];
  }
  return c;
}

int fold_units(const parameter_set& p, const example_set& set) {
  if (p.cv_groups != 1) return set.size();
  return static_cast<int>(count_groups(set).labels.size());
}

std::string group_problem(const parameter_set& p, const example_set& set) {
  if (p.cv_groups != 1 || p.cross_validation <= 0) return "";
  for (int i = 0; i < set.size(); ++i) {
    const double g = set.get_group(i);
    // True only for NaN, which stands for a missing label.
    if (g != g) {
      return "*** ERROR: cv_groups needs a group label for every training example (example " +
             std::to_string(i + 1) + " has none), exiting.";
    }
  }
  return "";
}

// `folds` must be positive, as fold_boundary divides by it.
fold_plan plan_folds(example_set& set, const parameter_set& p, int folds) {
  return p.cv_groups == 1 ? plan_group_folds(set, p, folds) : plan_example_folds(set, p, folds);
}

}  // namespace marlin
