#include "kernels/kernel_cache.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include "common/thread_pool.h"
#include "kernels/bound_examples.h"
#include "kernels/kernel.h"
#include "kernels/kernel_memo.h"

namespace marlin {

namespace {

// Examples with fewer stored attributes have their missing values computed
// rather than read from the rows of the other examples.
constexpr int column_reuse_length = 128;

// Blocks of values computed side by side start at multiples of this many
// columns (two panels of dense rows).
constexpr int block_align = 8;
// Fewer values per block than this do not gain from another thread: the
// hand-over and the join cost about as much. marlin_row_speed with threads
// (bench/learner/row_speed.cpp), eight rows split over 4 threads: radial,
// 10 attributes, 0.95x at 512 values, 1.4x at 1024, 2x at 2048; dot over
// 2 threads 1.3x at 1024.
constexpr long long min_block_values = 1024;

// The benchmark's count of computed values (MARLIN_COUNT_VALUES builds only).
#ifdef MARLIN_COUNT_VALUES
// Atomic: the steps of a cross-validation count from several threads.
struct value_counter {
  std::atomic<long long> computed{0};
  ~value_counter() { std::fprintf(stderr, "kernel values computed: %lld\n", computed.load()); }
} counter;
inline void count_values(long long n) { counter.computed.fetch_add(n, std::memory_order_relaxed); }
#else
inline void count_values(long long) {}
#endif

}  // namespace

kernel_cache::kernel_cache(const kernel& formula, bound_examples& on) : formula(formula), on(on) {}

// Out of line: the memo is complete only here.
kernel_cache::~kernel_cache() = default;

void kernel_cache::bind(const example_set* set, int kernel_cache_mb) {
  clear();
  bound = set;
  ++bindings;
  const int n = set ? set->size() : 0;
  budget.total = static_cast<std::int64_t>(kernel_cache_mb) * (std::int64_t{1} << 20);
  const std::int64_t one_row = 8 * static_cast<std::int64_t>(n) + 12;
  if (budget.total < one_row) budget.total = one_row;
  const std::optional<value_key> key =
      formula.has_symmetric_values() ? formula.kept_values_key() : std::nullopt;
  // One training alone never asks for a value again that the rows lost, so
  // the memo starts with the second binding (folds, steps of a search).
  // With a memo the rows take the rest of the one budget. A value read from
  // the dense panels costs less than its look-up there, and rows taken one
  // by one lose the panels' batches: 10 classes of 10k on one thread, 11.5 s
  // and 203 MB with a memo, 8.0 s and 94 MB without; 5-fold CV of 5k 3.4 s
  // and 204 MB against 2.8 s and 99 MB.
  const bool values_cheap = set && formula.reads_dense_rows() && on.dense().ready(*set);
  if (key && set && !values_cheap && (memo || bindings > 1 || rebinding_expected)) {
    if (!memo) memo = std::make_unique<kernel_memo>();
    memo->bind(*set, n, budget.memo(), *key);
    rows.set_budget(std::max(budget.total - budget.memo(), one_row));
  } else {
    memo.reset();
    // The panels are kernel values' store too: the rows take what they leave.
    rows.set_budget(std::max(budget.total - (values_cheap ? panel_bytes(n) : 0), one_row));
  }
  rows.set_examples_size(n);
}

std::int64_t kernel_cache::panel_bytes(int n) const {
  const std::int64_t lanes = dense_rows::lanes;
  return (n + lanes - 1) / lanes * lanes * on.dense().width() * std::int64_t{sizeof(double)};
}

void kernel_cache::clear() { rows.clear(); }

void kernel_cache::forget_kept() {}

kernel_memo* kernel_cache::usable_memo() const {
  if (!memo) return nullptr;
  const std::optional<value_key> key = formula.kept_values_key();
  return key && memo->same_key(*key) ? memo.get() : nullptr;
}

bool kernel_cache::memo_keeps_all() const {
  const kernel_memo* m = usable_memo();
  return m && m->covers_all();
}

bool kernel_cache::reuses_values_for(const example_set& set) const {
  return &set == bound && formula.has_symmetric_values();
}

const double* kernel_cache::get_row(int i) {
  int filled = 0;
  if (double* row = rows.hit(i, &filled)) {
    const int n = rows.get_examples_size();
    if (filled < n) {
      if (formula.has_symmetric_values())
        reuse_row_values(i, filled, n, row);
      else
        formula.compute_row(on, i, rows.get_examples_size(), row);
      count_values(n - filled);
      rows.extend(i, n);
    }
    return row;
  }
  double* row = rows.claim(i);
  if (!row) return nullptr;
  fill_row(i, row);
  rows.commit();
  return row;
}

void kernel_cache::prepare_rows(const int* is, int count) {
  // Rows claimed together must not evict one another, and a memo may hold
  // parts of them: then get_row takes them one by one.
  if (count < 2 || rows.get_rows_count() < 2 * count || usable_memo() ||
      !formula.has_symmetric_values())
    return;
  const int n = rows.get_examples_size();
  pending.clear();
  for (int r = 0; r < count; ++r) {
    bool twice = false;
    for (const pending_row& p : pending) twice = twice || p.i == is[r];
    if (twice) continue;
    int filled = 0;
    // A row computed while fewer examples were active is filled up.
    if (double* row = rows.hit(is[r], &filled)) {
      if (filled < n) pending.push_back({is[r], filled, row});
      continue;
    }
    double* row = rows.claim(is[r]);
    if (!row) break;
    rows.commit();
    pending.push_back({is[r], 0, row});
  }
  for (const pending_row& p : pending) rows.extend(p.i, n);
  compute_pending(*bound, n);
}

void kernel_cache::compute_pending(const example_set& set, int to) {
  const int* columns = on.positions_to(to);
  const int batches = static_cast<int>((pending.size() + dense_batch - 1) / dense_batch);
  int lowest = to;
  long long values = 0;
  for (const pending_row& p : pending) {
    lowest = std::min(lowest, p.first);
    values += to - p.first;
  }
  count_values(values);
  const int blocks = blocks_for(values, to - lowest);
  // Block b of a batch takes the columns [edge(b), edge(b + 1)) of
  // [lowest, to); inner edges fall on multiples of block_align, so that the
  // kernels' panels of examples stay whole.
  const int span = to - lowest;
  const auto edge = [&](int b) {
    if (b <= 0) return lowest;
    if (b >= blocks) return to;
    const long long at = lowest + static_cast<long long>(span) * b / blocks;
    return static_cast<int>(std::max<long long>(lowest, at / block_align * block_align));
  };
  const auto task = [&](int t) {
    const std::size_t p = static_cast<std::size_t>(t / blocks) * dense_batch;
    const int from = edge(t % blocks);
    const int until = edge(t % blocks + 1);
    const int nx = static_cast<int>(std::min<std::size_t>(dense_batch, pending.size() - p));
    int base = until;
    for (int r = 0; r < nx; ++r) base = std::min(base, std::max(from, pending[p + r].first));
    if (base >= until) return;
    svm_example xs[dense_batch];
    int first[dense_batch];
    double* outs[dense_batch];
    for (int r = 0; r < nx; ++r) {
      xs[r] = set.get_example(pending[p + r].i);
      first[r] = std::min(until, std::max(from, pending[p + r].first)) - base;
      outs[r] = pending[p + r].out;
    }
    formula.calc_rows(xs, nx, set, columns + base, until - base, first, outs, on.dense());
  };
  if (blocks > 1)
    threads->run(batches * blocks, task);
  else
    for (int t = 0; t < batches; ++t) task(t);
  pending.clear();
}

int kernel_cache::blocks_for(long long values, int columns) const {
  if (!threads || threads->size() < 2 || !formula.rows_in_parallel()) return 1;
  const long long by_values = values / min_block_values;
  const long long by_columns = columns / block_align;
  const long long most = 2LL * threads->size();
  return static_cast<int>(std::max<long long>(1, std::min({by_values, by_columns, most})));
}

void kernel_cache::many_values(const svm_example& x, const example_set& set, const int* js,
                               int count, double* out) {
  const int blocks = blocks_for(count, count);
  if (blocks <= 1) {
    formula.calc_many(x, set, js, count, out, on.dense());
    return;
  }
  const auto edge = [&](int b) {
    if (b >= blocks) return count;
    const long long at = static_cast<long long>(count) * b / blocks;
    return static_cast<int>(at / block_align * block_align);
  };
  threads->run(blocks, [&](int b) {
    const int from = edge(b);
    const int until = edge(b + 1);
    if (from < until) formula.calc_many(x, set, js + from, until - from, out, on.dense());
  });
}

void kernel_cache::rows_values(const example_set& set, const int* is, int count, const int* from,
                               int to, double* const* outs) {
  const bool reuse = reuses_values_for(set);
  // Where a memo may hold values, each row takes the look-ups of row_values.
  if (reuse && usable_memo()) {
    for (int r = 0; r < count; ++r) row_values(set, is[r], from[r], to, outs[r]);
    return;
  }
  pending.clear();
  for (int r = 0; r < count; ++r) {
    if (from[r] >= to) continue;
    int filled = 0;
    double* row = reuse && to <= rows.get_full_size() ? rows.peek(is[r], &filled) : nullptr;
    if (row && filled >= to) continue;
    // A row of the slots is filled up to `to` on the way.
    if (row)
      pending.push_back({is[r], filled, row});
    else
      pending.push_back({is[r], from[r], outs[r]});
  }
  compute_pending(set, to);
  if (!reuse) return;
  for (int r = 0; r < count; ++r) {
    if (from[r] >= to) continue;
    int filled = 0;
    const double* row = to <= rows.get_full_size() ? rows.peek(is[r], &filled) : nullptr;
    if (!row) continue;
    rows.extend(is[r], to);
    if (row != outs[r]) std::copy(row + from[r], row + to, outs[r] + from[r]);
  }
}

bool kernel_cache::rows_match_values() const { return formula.has_symmetric_values(); }

void kernel_cache::set_examples_size(int n) { rows.set_examples_size(n); }

void kernel_cache::swap(int i, int j) {
  if (memo) memo->swap(i, j);
  rows.swap(i, j);
  on.swapped(i, j);
}

void kernel_cache::swap_all(const std::vector<std::pair<int, int>>& pairs) {
  for (const auto& [i, j] : pairs) {
    if (memo) memo->swap(i, j);
    on.swapped(i, j);
  }
  rows.swap_all(pairs.data(), static_cast<int>(pairs.size()), threads);
}

bool kernel_cache::anything_to_reuse(int i) const {
  if (const kernel_memo* m = usable_memo()) {
    const double* values = nullptr;
    const unsigned char* known = nullptr;
    const int* ids = nullptr;
    if (m->row_view(i, &values, &known, &ids)) return true;
  }
  for (int s = 0; s < rows.get_rows_count(); ++s)
    if (rows.slot_last_used(s) != 0) return true;
  return false;
}

void kernel_cache::fill_row(int i, double* row) {
  // With nothing to reuse, the kernel's own walk through the row is the
  // fastest way through it.
  if (!formula.has_symmetric_values() || !anything_to_reuse(i)) {
    const int n = rows.get_examples_size();
    // Rows of calc values may be computed in blocks (see many_values).
    if (formula.has_symmetric_values() && blocks_for(n, n) > 1) {
      many_values(bound->get_example(i), *bound, on.positions_to(n), n, row);
    } else {
      formula.compute_row(on, i, rows.get_examples_size(), row);
    }
    count_values(rows.get_examples_size());
    if (kernel_memo* m = formula.has_symmetric_values() ? usable_memo() : nullptr)
      for (int j = 0; j < rows.get_examples_size(); ++j) m->put(i, j, row[j]);
    return;
  }
  reuse_row_values(i, 0, rows.get_examples_size(), row);
}

double kernel_cache::value(int i, int j) {
  kernel_memo* m = usable_memo();
  double v;
  if (m && m->get(i, j, &v)) return v;
  v = formula.calc(bound->get_example(i), bound->get_example(j));
  count_values(1);
  if (m) m->put(i, j, v);
  return v;
}

void kernel_cache::row_values(const example_set& set, int i, int from, int to, double* out) {
  if (from >= to) return;
  if (!reuses_values_for(set)) {
    missing.clear();
    for (int j = from; j < to; ++j) missing.push_back(j);
    many_values(set.get_example(i), set, missing.data(), static_cast<int>(missing.size()), out);
    count_values(to - from);
    return;
  }
  // A row of the slots is filled up to `to` first, for this call and for
  // the training and the statistics after it.
  int filled = 0;
  if (double* row = to <= rows.get_full_size() ? rows.peek(i, &filled) : nullptr) {
    if (filled < to) {
      reuse_row_values(i, filled, to, row);
      rows.extend(i, to);
    }
    if (row != out) std::copy(row + from, row + to, out + from);
    return;
  }
  reuse_row_values(i, from, to, out);
}

// The cheapest look-ups first: the row's own slot and the memo; then the
// rows of the other examples, K(j, i) being K(i, j) to the bit. What none holds is computed
// and given to the memo.
void kernel_cache::reuse_row_values(int i, int from, int to, double* out) {
  const example_set& set = *bound;
  kernel_memo* m = usable_memo();
  const double* memo_values = nullptr;
  const unsigned char* memo_known = nullptr;
  const int* memo_ids = nullptr;
  if (m && !m->row_view(i, &memo_values, &memo_known, &memo_ids)) memo_values = nullptr;
  const int memo_count = m ? m->bound_count() : 0;
  int own_filled = 0;
  const double* own_row = rows.peek(i, &own_filled);
  if (!own_row) own_filled = 0;

  if (static_cast<int>(have.size()) < to) have.resize(to);
  std::fill(have.begin() + from, have.begin() + to, 0);
  int unknown = 0;
  for (int j = from; j < to; ++j) {
    if (j < own_filled) {
      out[j] = own_row[j];
    } else if (memo_values && j < memo_count && memo_ids[j] >= 0 && memo_known[memo_ids[j]]) {
      out[j] = memo_values[memo_ids[j]];
    } else {
      ++unknown;
      continue;
    }
    have[j] = 1;
  }
  missing.clear();
  // Reading K(j, i) from row j costs a cache miss per value; at 50
  // attributes computing the value is faster (10k examples, radial: 15% of
  // the whole run), so other rows are searched only for long examples.
  if (unknown > 0 && set.get_example(i).length < column_reuse_length) {
    for (int j = from; j < to; ++j)
      if (!have[j]) missing.push_back(j);
  } else if (unknown > 0) {
    // The slots are sorted by example, so one walk finds every row j.
    const int count = rows.get_rows_count();
    int s = 0;
    for (int j = from; j < to; ++j) {
      if (have[j]) continue;
      const double* cached = nullptr;
      while (s < count && rows.slot_index(s) < j) ++s;
      for (int u = s; u < count && rows.slot_index(u) == j; ++u)
        if (rows.slot_last_used(u) != 0 && i < rows.slot_filled(u)) cached = rows.slot_row(u);
      if (cached)
        out[j] = cached[i];
      else
        missing.push_back(j);
    }
  }
  if (missing.empty()) return;
  many_values(set.get_example(i), set, missing.data(), static_cast<int>(missing.size()), out);
  count_values(static_cast<long long>(missing.size()));
  if (m)
    for (const int j : missing) m->put(i, j, out[j]);
}

void kernel_cache::values_against(const example_set& set, const svm_example& x,
                                  const std::vector<int>& js, double* out) {
  if (!formula.has_symmetric_values()) {
    for (const int j : js) out[j] = formula.calc(set.get_example(j), x);
    count_values(static_cast<long long>(js.size()));
    return;
  }
  // The memo knows the examples by the positions of the bound set.
  kernel_memo* m = &set == bound ? usable_memo() : nullptr;
  const int id = m ? m->id_for(x) : -1;
  missing.clear();
  for (const int j : js)
    if (!(m && m->get_with(j, id, &out[j]))) missing.push_back(j);
  many_values(x, set, missing.data(), static_cast<int>(missing.size()), out);
  count_values(static_cast<long long>(missing.size()));
  if (m)
    for (const int j : missing) m->put_with(j, id, out[j]);
}

// The rows keep every column while examples are inactive (see row_cache).
void kernel_cache::deactivate(int from, int) { rows.set_examples_size(from); }

void kernel_cache::begin_reactivation(const double*) {
  rows.set_examples_size(bound ? bound->size() : 0);
}

void kernel_cache::end_reactivation() {}

}  // namespace marlin
