/*
 * Maps each stored value of one example set to the rank of its position among the positions used,
 * and spreads single examples into a per-thread work vector by that rank. A build happens through
 * ready; scatter and clear then come in pairs around the products, and swapped keeps the tables in
 * step with exchanges in the set.
 */
#include "kernels/sparse_rows.h"

#include <algorithm>
#include <cmath>

#include "examples/set_positions.h"

namespace marlin {

void sparse_rows::reset() {
  built.forget();
  source = nullptr;
  used = {};
  rank_of_value = {};
  first_value = {};
  origin = {};
}

bool sparse_rows::ready(const example_set& set) {
  built.ensure([&] { build(set); });
  // Only the set the tables were built from is served; another gets false until reset.
  return &set == source;
}

void sparse_rows::build(const example_set& set) {
  source = &set;
  const int n = set.size();
  const set_positions positions(set);
  used = positions.all();
  std::int64_t stored = 0;
  for (int j = 0; j < n; ++j) stored += set.get_example(j).length;
  first_value.resize(static_cast<std::size_t>(n));
  rank_of_value.resize(static_cast<std::size_t>(stored));
  origin.resize(n);
  finite = true;
  std::int64_t at = 0;
  for (int j = 0; j < n; ++j) {
    const svm_example e = set.get_example(j);
    // Lengths 2, 0, 3 give starts 0, 2, 2, so an empty example shares its successor's start.
    first_value[j] = at;
    for (int a = 0; a < e.length; ++a) {
      rank_of_value[at++] = positions.rank(e.att[a].index);
      // One infinite or NaN value keeps this false for the whole set, since 0 times it is not 0.
      finite = finite && std::isfinite(e.att[a].value);
    }
    origin[j] = e.att;
  }
}

// The ranks stay where they are; an exchange swaps which entries each
// example reads.
void sparse_rows::swapped(int i, int j) {
  const int n = static_cast<int>(origin.size());
  if (i < 0 || j < 0 || i >= n || j >= n || i == j) return;
  std::swap(first_value[i], first_value[j]);
  std::swap(origin[i], origin[j]);
}

int sparse_rows::rank(int position) const {
  // With used = {2, 5, 9}, position 5 gives 1, while 6 lands on 9 and gives -1.
  const auto p = std::lower_bound(used.begin(), used.end(), position);
  return p != used.end() && *p == position ? static_cast<int>(p - used.begin()) : -1;
}

// The calling thread's work vector: zero but where a scatter is in use.
static thread_local std::vector<double> work;

const double* sparse_rows::scatter(const svm_example& x, int place) {
  const std::size_t places = static_cast<std::size_t>(this->places());
  // Room for every place is made at once, so scattering into a further place does not move the
  // pointers already returned.
  if (work.size() < places * used.size()) work.resize(places * used.size(), 0.0);
  double* at = work.data() + static_cast<std::size_t>(place) * used.size();
  for (int a = 0; a < x.length; ++a) {
    const int r = rank(x.att[a].index);
    if (r >= 0) at[r] = x.att[a].value;
  }
  return at;
}

// Needs the x and place of the scatter, on the same thread; only x's entries are zeroed, not the
// whole stretch.
void sparse_rows::clear(const svm_example& x, int place) {
  double* at = work.data() + static_cast<std::size_t>(place) * used.size();
  for (int a = 0; a < x.length; ++a) {
    const int r = rank(x.att[a].index);
    if (r >= 0) at[r] = 0.0;
  }
}

}  // namespace marlin
