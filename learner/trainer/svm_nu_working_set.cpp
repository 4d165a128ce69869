#include <algorithm>
#include <functional>

#include "common/clock.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_nu.h"

namespace marlin {

// Both sums are kept by moving pairs of one side only, so a useful working
// set holds, on each side, variables that want to grow (small gradient)
// and variables that want to shrink (large gradient). Ranked on one scale
// as in the svm form, the two sides are offset by 2 lambda_nu at the
// optimum and by an unknown amount before it; the set then fills with
// growing variables of one side and of the other, and no pair can move.
void svm_nu::calculate_working_set() {
  const long start = get_time();
  const int wanted = capacity();
  if (working_set_size < wanted) working_set_size = std::min(wanted, examples_total);
  const int q = working_set_size;

  std::vector<std::pair<double, int>>& pos = side_candidates[0];
  std::vector<std::pair<double, int>>& neg = side_candidates[1];
  pos.clear();
  neg.clear();
  list_candidates();
  for (int c = 0; c < candidates.count; ++c) {
    const std::pair<double, int> candidate(candidates.gradient[c], candidates.index[c]);
    (candidates.side[c] < 1 ? neg : pos).push_back(candidate);
  }
  // Half of the places to each side; places a side cannot fill go to the
  // other one.
  int quota_pos = q / 2, quota_neg = q - q / 2;
  const int size_pos = static_cast<int>(pos.size()), size_neg = static_cast<int>(neg.size());
  if (size_pos < quota_pos) {
    quota_neg += quota_pos - size_pos;
    quota_pos = size_pos;
  } else if (size_neg < quota_neg) {
    quota_pos += quota_neg - size_neg;
    quota_neg = size_neg;
  }
  working_set_size = 0;
  take_extremes(pos, quota_pos);
  take_extremes(neg, quota_neg);

  if (target_count > 0) add_rescue_variable();
  fill_working_set();
  for (int k = 0; k < working_set_size; ++k) which_alpha[k] = alpha_sign(working_set[k]);
  times.calc += elapsed(start);
}

int svm_nu::take_extremes(std::vector<std::pair<double, int>>& side, int count) {
  const int size = static_cast<int>(side.size());
  count = std::min(count, size);
  if (count <= 0) return 0;
  const int low = count / 2;
  // The smallest in front, then the largest of the rest behind them; pairs
  // compare by index on equal gradients, so the choice is repeatable.
  std::partial_sort(side.begin(), side.begin() + low, side.end());
  std::partial_sort(side.begin() + low, side.begin() + count, side.end(),
                    std::greater<std::pair<double, int>>());
  for (int k = 0; k < count; ++k) working_set[working_set_size++] = side[k].second;
  return count;
}

void svm_nu::update_working_set() {
  svm::update_working_set();
  if (!parameters->quadraticLoss_pos && !parameters->quadraticLoss_neg) return;
  const int n = working_set_size;
  const int size = examples->size();
  for (int k = 0; k < n; ++k) {
    const int side = which_alpha[k] < 0 ? -1 : 1;
    if (quadratic_side(side)) qp.H[k * n + k] += (size - 1) * quadratic_diagonal(side);
  }
}

}  // namespace marlin
