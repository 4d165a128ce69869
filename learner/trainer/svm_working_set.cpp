#include <algorithm>
#include <cmath>

#include "common/clock.h"
#include "common/random.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/decomposition_solver.h"
#include "trainer/variable_blocks.h"

namespace marlin {

// A bounded heap over a slice of working_set and heap_values. Its top is
// the entry evicted first: the largest value for the set of smallest
// values, the smallest for the set of largest. Equal values are ordered by
// index so that the first set evicts the later index and the second the
// earlier one, whatever the heap's shape. The order is part of the type,
// so an offer tests it at no cost.
template <bool keep_smallest>
struct decomposition_solver::bounded_heap {
  int* index;
  double* value;
  int capacity;
  int count;

  bool above(int a, int b) const {
    if (value[a] != value[b]) return keep_smallest ? value[a] > value[b] : value[a] < value[b];
    return keep_smallest ? index[a] > index[b] : index[a] < index[b];
  }

  void swap_slots(int a, int b) {
    std::swap(index[a], index[b]);
    std::swap(value[a], value[b]);
  }

  void sift_up(int k) {
    while (k > 0) {
      const int parent = (k - 1) / 2;
      if (!above(k, parent)) break;
      swap_slots(k, parent);
      k = parent;
    }
  }

  void sift_down(int k) {
    for (;;) {
      const int left = 2 * k + 1;
      if (left >= count) break;
      int top = left;
      if (left + 1 < count && above(left + 1, left)) top = left + 1;
      if (!above(top, k)) break;
      swap_slots(k, top);
      k = top;
    }
  }

  // The smallest set takes a value strictly below its largest; the largest
  // set one not below its smallest, so the later index wins a tie there.
  // Whether it took the value; a refused one changes nothing.
  bool offer(int i, double v) {
    if (capacity <= 0) return false;
    if (count < capacity) {
      index[count] = i;
      value[count] = v;
      sift_up(count++);
      return true;
    }
    const bool take = keep_smallest ? v < value[0] : v >= value[0];
    if (!take) return false;
    index[0] = i;
    value[0] = v;
    sift_down(0);
    return true;
  }
};

namespace {

// The selection value is g on the negative side and -g on the positive
// one: a product with 1 or -1 is exact and needs no branch on a side that
// changes from one candidate to the next. (It differs from -g only in the
// sign of a NaN, which no comparison sees.)
constexpr double side_factor[2] = {-1.0, 1.0};

// Candidates per block of the selection at least: the two offers of a
// candidate cost about 5 ns, a fork and join of 4 to 8 threads some 2.5 us
// on a quiet machine (bench/learner/scan_speed.cpp), and a block should
// carry about two. Shrinking leaves a few thousand candidates.
constexpr int min_select_entries = 1024;

}  // namespace

// The heaps take the candidates in index order, and a candidate taken is
// among the q smallest (or largest) of itself and the candidates before
// it, so among those of its own block too. Each block therefore finds with
// heaps of its own the candidates that could be taken, and only those are
// offered to the real heaps, in order: the others would have been refused,
// and a refused offer changes nothing, so the heaps end as one pass over
// all candidates leaves them, layout included. A NaN orders nothing, so a
// list with one is offered whole.
void decomposition_solver::offer_candidates(bounded_heap<true>& low, bounded_heap<false>& high) {
  const int* const index = candidates.index.data();
  const double* const gradient = candidates.gradient.data();
  const int* const side = candidates.side.data();
  const auto value = [&](int c) { return gradient[c] * side_factor[side[c] < 1]; };
  const variable_blocks blocks = blocks_of(candidates.count, min_select_entries);
  if (blocks.count() == 1) {
    for (int c = 0; c < candidates.count; ++c) {
      const double v = value(c);
      low.offer(index[c], v);
      high.offer(index[c], v);
    }
    return;
  }
  const int q1 = low.capacity, q2 = high.capacity;
  const std::size_t room = static_cast<std::size_t>(blocks.count()) * (q1 + q2);
  if (block_heap_index.size() < room) {
    block_heap_index.resize(room);
    block_heap_values.resize(room);
  }
  int* const kept = candidates.kept.data();
  int kept_count[variable_blocks::most];
  bool unordered[variable_blocks::most];
  blocks.run([&](int b, int from, int until) {
    int* const bi = block_heap_index.data() + static_cast<std::size_t>(b) * (q1 + q2);
    double* const bv = block_heap_values.data() + static_cast<std::size_t>(b) * (q1 + q2);
    bounded_heap<true> block_low{bi, bv, q1, 0};
    bounded_heap<false> block_high{bi + q1, bv + q1, q2, 0};
    int count = from;
    bool nan = false;
    for (int c = from; c < until; ++c) {
      const double v = value(c);
      nan = nan || v != v;
      const bool taken_low = block_low.offer(index[c], v);
      const bool taken_high = block_high.offer(index[c], v);
      if (taken_low || taken_high) kept[count++] = c;
    }
    kept_count[b] = count - from;
    unordered[b] = nan;
  });
  const bool any_nan = std::any_of(unordered, unordered + blocks.count(), [](bool u) { return u; });
  for (int b = 0; b < blocks.count(); ++b) {
    const int from = blocks.from(b);
    const int until = any_nan ? blocks.until(b) : from + kept_count[b];
    for (int k = from; k < until; ++k) {
      const int c = any_nan ? k : kept[k];
      const double v = value(c);
      low.offer(index[c], v);
      high.offer(index[c], v);
    }
  }
}

void decomposition_solver::calculate_working_set() {
  const long start = get_time();
  const int wanted = capacity();
  if (working_set_size < wanted) working_set_size = std::min(wanted, examples_total);

  const int q1 = working_set_size / 2;
  const int q2 = working_set_size - q1;
  int* ws = working_set.data();
  double* hv = heap_values.data();
  if (q1 > 0) hv[0] = 1e20;
  if (q2 > 0) hv[q1] = -1e20;
  bounded_heap<true> low{ws, hv, q1, 0};
  bounded_heap<false> high{ws + q1, hv + q1, q2, 0};

  list_candidates();
  offer_candidates(low, high);

  int n1 = low.count, n2 = high.count;
  if (n1 > 0 && n2 > 0 && hv[q1] <= hv[0]) {
    int k = 0;
    while (k < n1) {
      int found = -1;
      for (int p = 0; p < n2; ++p)
        if (ws[q1 + p] == ws[k]) found = p;
      if (found < 0) {
        ++k;
        continue;
      }
      if (n1 >= n2) {
        ws[k] = ws[n1 - 1];
        hv[k] = hv[n1 - 1];
        --n1;
      } else {
        ws[q1 + found] = ws[q1 + n2 - 1];
        hv[q1 + found] = hv[q1 + n2 - 1];
        --n2;
      }
    }
  }
  if (n1 + n2 < working_set_size) {
    for (int p = 0; p < n2; ++p) {
      ws[n1 + p] = ws[q1 + p];
      hv[n1 + p] = hv[q1 + p];
    }
    working_set_size = n1 + n2;
  }

  if (target_count > 0) add_rescue_variable();
  fill_working_set();

  for (int k = 0; k < working_set_size; ++k) which_alpha[k] = alpha_sign(working_set[k]);
  times.calc += elapsed(start);
}

// After failed steps, make sure the working set can move its signed sum in
// both directions: add the most violating variable that supplies the
// missing one.
void decomposition_solver::add_rescue_variable() {
  bool any_up = false, any_down = false;
  for (int k = 0; k < working_set_size; ++k) {
    const int i = working_set[k];
    const int side = alpha_sign(i);
    any_up = any_up || can_increase(all_alphas[i], side);
    any_down = any_down || can_decrease(all_alphas[i], side);
  }
  if (any_up && any_down) return;
  const int best = rescue_candidate(!any_up);
  if (best < 0) return;
  if (working_set_size < capacity())
    working_set[working_set_size++] = best;
  else if (working_set_size > 0)
    working_set[working_set_size - 1] = best;
}

// The parameter's size within the training set, never more than the
// arrays hold.
int decomposition_solver::capacity() const {
  return std::min(working_set_limit, static_cast<int>(working_set.size()));
}

void decomposition_solver::fill_working_set() {
  const int wanted = capacity();
  if (!(working_set_size < wanted && working_set_size < examples_total)) return;
  const long long r = marlin_random::next();
  int i = static_cast<int>(r * examples_total / 32768);
  for (int walked = 0; walked < examples_total; ++walked, i = (i + 1) % examples_total) {
    if (!(working_set_size < wanted && working_set_size < examples_total)) break;
    if (std::find(working_set.begin(), working_set.begin() + working_set_size, i) ==
        working_set.begin() + working_set_size)
      working_set[working_set_size++] = i;
  }
}

void decomposition_solver::update_working_set() {
  const long start = get_time();
  const int n = working_set_size;
  kernel_values->prepare_rows(working_set.data(), n);
  for (int k = 0; k < n; ++k) {
    const int i = working_set[k];
    const double* row = kernel_values->get_row(i);
    for (int j = 0; j < k; ++j) {
      const double K = row[working_set[j]];
      const bool same = (which_alpha[j] < 0) == (which_alpha[k] < 0);
      qp.H[k * n + j] = qp.H[j * n + k] = same ? K : -K;
    }
    double share = 0;
    for (int j = 0; j < n; ++j) share += all_alphas[working_set[j]] * row[working_set[j]];
    qp.H[k * n + k] = row[i];
    if (which_alpha[k] < 0) {
      qp.A[k] = -1;
      qp.c[k] = all_ys[i] + epsilon_pos - sum[i] + share;
      primal[k] = -all_alphas[i];
      qp.u[k] = Cpos;
    } else {
      qp.A[k] = 1;
      qp.c[k] = epsilon_neg - all_ys[i] + sum[i] - share;
      primal[k] = all_alphas[i];
      qp.u[k] = Cneg;
    }
    if (parameters->quadraticLoss_neg && which_alpha[k] >= 0) {
      qp.H[k * n + k] += quadratic_diagonal(1);
      qp.u[k] = 1e20;
    }
    if (parameters->quadraticLoss_pos && which_alpha[k] < 0) {
      qp.H[k * n + k] += quadratic_diagonal(-1);
      qp.u[k] = 1e20;
    }
  }
  times.update += elapsed(start);
}

double decomposition_solver::quadratic_diagonal(int side) {
  const double L = side > 0 ? costs.Lneg : costs.Lpos;
  return 1 / (costs.C * L);
}

}  // namespace marlin
