/*
 * Shuffles the targets of an example set and judges a measure against those of runs on shuffled
 * targets. permute_targets exchanges all targets or, under cv_groups, works by groups.
 * permutation_draws predicts how many random numbers that takes without drawing any, so its
 * branches must stay in step with permute_targets and shuffle. The p value, its printing and the
 * file need only the list of measures.
 */
#include "driver/permutation_test.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <cstddef>
#include <iostream>

#include "common/console.h"
#include "common/random.h"
#include "common/result_file.h"
#include "driver/fold_plan.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

// The exchanges of example_set::permute on a list of values.
void shuffle(std::vector<double>& values) {
  // Takes size - 1 draws, and none for an empty or single-valued list; permutation_draws relies on
  // this count.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    const long long r = marlin_random::next();
    // Scales a draw of 0 ... 32767 to an index 0 ... i: with i = 3 and r = 16384 it gives 16384 *
    // 4 / 32768 = 2. The product is formed in long long so that large sets do not overflow it.
    const std::size_t j = static_cast<std::size_t>(r * static_cast<long long>(i + 1) / 32768);
    std::swap(values[i], values[j]);
  }
}

// An unlisted label would give labels.size(), beyond the end of the members, so `groups` must be
// counted on the same set.
std::size_t group_of(const group_count& groups, double g) {
  return static_cast<std::size_t>(std::find(groups.labels.begin(), groups.labels.end(), g) -
                                  groups.labels.begin());
}

// The examples of each group, in set order.
std::vector<std::vector<int>> group_members(const example_set& set, const group_count& groups) {
  std::vector<std::vector<int>> members(groups.labels.size());
  for (int i = 0; i < set.size(); ++i) members[group_of(groups, set.get_group(i))].push_back(i);
  return members;
}

// front() is reached only inside the loop over a group, so an empty group does no harm.
bool one_class_each(const example_set& set, const std::vector<std::vector<int>>& members) {
  for (const std::vector<int>& m : members)
    for (const int i : m)
      if (set.get_y(i) != set.get_y(m.front())) return false;
  return true;
}

void permute_groups(example_set& set) {
  const group_count groups = count_groups(set);
  const std::vector<std::vector<int>> members = group_members(set, groups);
  if (one_class_each(set, members)) {
    // One value per group is shuffled, then spread over its examples: group classes -1, 1, 1 may
    // become 1, -1, 1.
    std::vector<double> classes;
    for (const std::vector<int>& m : members) classes.push_back(set.get_y(m.front()));
    shuffle(classes);
    for (std::size_t g = 0; g < members.size(); ++g)
      for (const int i : members[g]) set.set_y(i, classes[g]);
    return;
  }
  for (const std::vector<int>& m : members) {
    std::vector<double> ys;
    for (const int i : m) ys.push_back(set.get_y(i));
    shuffle(ys);
    for (std::size_t k = 0; k < m.size(); ++k) set.set_y(m[k], ys[k]);
  }
}

}  // namespace

std::uint64_t permutation_draws(const example_set& set, const parameter_set& p) {
  // The sizes are unsigned, so n - 1 would wrap round for an empty set.
  const auto less_one = [](std::size_t n) { return n > 0 ? n - 1 : 0; };
  if (p.cv_groups != 1) return less_one(static_cast<std::size_t>(set.size()));
  const group_count groups = count_groups(set);
  const std::vector<std::vector<int>> members = group_members(set, groups);
  // Two groups of 3 and 4 examples take 1 draw when each holds one class, otherwise 2 + 3 = 5.
  if (one_class_each(set, members)) return less_one(members.size());
  std::uint64_t draws = 0;
  for (const std::vector<int>& m : members) draws += less_one(m.size());
  return draws;
}

void permute_targets(example_set& set, const parameter_set& p) {
  if (p.cv_groups == 1) {
    permute_groups(set);
    return;
  }
  std::vector<double> ys;
  for (int i = 0; i < set.size(); ++i) ys.push_back(set.get_y(i));
  shuffle(ys);
  for (int i = 0; i < set.size(); ++i) set.set_y(i, ys[static_cast<std::size_t>(i)]);
}

permutation_outcome test_permutations(double S, const std::vector<double>& permuted) {
  permutation_outcome o;
  o.S = S;
  o.P = static_cast<int>(permuted.size());
  // A tie counts as at least as good, which raises p.
  o.K = static_cast<int>(std::count_if(permuted.begin(), permuted.end(),
                                       [S](double m) { return m >= S; }));
  // With 4 of 99 at least as good, p = 5 / 100 = 0.05; with no permutations it is 1.
  o.p = static_cast<double>(o.K + 1) / static_cast<double>(o.P + 1);
  return o;
}

void print_permutation_test(const permutation_outcome& o) {
  console() << "Permutation test: S = " << o.S << ", p = " << o.p << " (" << o.K << " of " << o.P
            << " permutations at least as good)" << std::endl;
}

bool write_permutations_file(const std::vector<double>& permuted) {
  result_file file("permutations.dat");
  std::ostream& out = file.stream();
  out << "# permutation measure\n";
  // The shortest digits that read back as the very double.
  char digits[32];
  for (std::size_t k = 0; k < permuted.size(); ++k) {
    // to_chars writes no terminating zero, so the text is bounded by end.ptr.
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, permuted[k]);
    out << k + 1 << ' ' << std::string_view(digits, end.ptr) << '\n';
  }
  if (file.commit()) return true;
  console() << "*** ERROR: Could not write file \"permutations.dat\"" << std::endl;
  return false;
}

}  // namespace marlin
