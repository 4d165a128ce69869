/*
 * Computes per-position and target scaling from the stored values of a set. set_positions gives
 * each used position a rank, the values are gathered by rank in one pass over the slots, and the
 * results land in ascending position order, which the binary search in find relies on. Means and
 * deviations divide by set.size(), so a value that an example does not store counts as 0. The size
 * estimate reuses these statistics to see which positions vary.
 */
#include "examples/scaling_statistics.h"

#include <algorithm>
#include <cmath>

#include "examples/example_set.h"
#include "examples/set_positions.h"

namespace marlin {

scaling_statistics scaling_statistics::from_dense(const double* exp, const double* var, int d) {
  scaling_statistics s;
  for (int p = 0; p < d; ++p) {
    // Positions left out read back as 0 from exp_at and var_at, so nothing is lost by skipping
    // them.
    if (exp[p] != 0 || var[p] != 0) s.positions.push_back(position_scaling{p, exp[p], var[p]});
  }
  s.target_exp = exp[d];
  s.target_var = var[d];
  return s;
}

const position_scaling* scaling_statistics::find(int p) const {
  const auto at = std::lower_bound(
      positions.begin(), positions.end(), p,
      [](const position_scaling& s, int position) { return s.position < position; });
  return at != positions.end() && at->position == p ? &*at : nullptr;
}

double scaling_statistics::exp_at(int p) const {
  const position_scaling* s = find(p);
  return s ? s->exp : 0;
}

double scaling_statistics::var_at(int p) const {
  const position_scaling* s = find(p);
  return s ? s->var : 0;
}

namespace {

void target_statistics(const example_set& set, int scale_y, scaling_statistics& s) {
  double sum = 0;
  double squares = 0;
  for (int i = 0; i < set.capacity(); ++i) {
    if (!set.get_example(i).att) continue;
    const double y = set.get_y(i);
    sum += y;
    squares += y * y;
  }
  const double n = set.size();
  s.target_exp = sum / n;
  const double v = set.size() > 1 ? (squares - n * (s.target_exp * s.target_exp)) / (n - 1) : 0;
  // For nearly equal targets rounding can push v slightly below 0, where the square root would be
  // NaN. Targets 1 and 3 give mean 2, v = (10 - 2 * 4) / 1 = 2 and a deviation of about 1.414.
  s.target_var = v > 0 ? std::sqrt(v) : 0;
  if (scale_y == 0) s.target_exp = s.target_var = 0;
}

// Calls visit(rank, value) for every stored value of the set, in slot order.
template <class Visit>
void for_each_value(const example_set& set, const set_positions& used, Visit visit) {
  for (int i = 0; i < set.capacity(); ++i) {
    const svm_example e = set.get_example(i);
    if (!e.att) continue;
    for (int k = 0; k < e.length; ++k) {
      // The rank is -1 for an index outside the set's dimension; such a value is passed over.
      const int c = used.rank(e.att[k].index);
      if (c >= 0) visit(static_cast<std::size_t>(c), e.att[k].value);
    }
  }
}

}  // namespace

// Each position's sums add its values in slot order, as a dense array of
// sums would; positions no example uses have none and keep 0, 0.
scaling_statistics standard_statistics(const example_set& set, int scale_y) {
  const set_positions used(set);
  std::vector<double> sums(used.size(), 0.0);
  std::vector<double> squares(used.size(), 0.0);
  for_each_value(set, used, [&](std::size_t c, double v) {
    sums[c] += v;
    squares[c] += v * v;
  });
  scaling_statistics s;
  const double n = set.size();
  s.positions.resize(used.size());
  for (std::size_t c = 0; c < used.size(); ++c) {
    // Four examples, two of which store 2 here, give sum 4 and mean 1, then v = (8 - 4 * 1) / 3.
    const double exp = sums[c] / n;
    // One example has no spread; say so instead of dividing by zero.
    const double v = set.size() > 1 ? (squares[c] - n * (exp * exp)) / (n - 1) : 0;
    s.positions[c] = position_scaling{used.position(c), exp, v > 0 ? std::sqrt(v) : 0};
  }
  target_statistics(set, scale_y, s);
  return s;
}

scaling_statistics magnitude_statistics(const example_set& set, int scale_y) {
  const set_positions used(set);
  scaling_statistics s;
  s.centred = false;
  s.positions.resize(used.size());
  for (std::size_t c = 0; c < used.size(); ++c) s.positions[c] = {used.position(c), 0.0, 0.0};
  for_each_value(set, used, [&](std::size_t c, double v) {
    // The maximum starts from the 0 set above; values -4 and 3 leave 4.
    s.positions[c].var = std::max(s.positions[c].var, std::fabs(v));
  });
  target_statistics(set, scale_y, s);
  return s;
}

standardised_size size_once_standardised(const example_set& training,
                                         const std::vector<const example_set*>& others) {
  standardised_size size;
  const scaling_statistics s = standard_statistics(training, 0);
  for (const position_scaling& p : s.positions) size.positions += p.var != 0 ? 1 : 0;
  std::vector<const example_set*> sets = others;
  sets.push_back(&training);
  for (const example_set* set : sets) {
    // Widened before multiplying: 100000 examples over 50000 positions are 5000000000 values,
    // beyond a 32-bit int.
    size.values += static_cast<long long>(set->size()) * size.positions;
    for (int i = 0; i < set->capacity(); ++i) size.stored += set->get_example(i).length;
  }
  return size;
}

}  // namespace marlin
