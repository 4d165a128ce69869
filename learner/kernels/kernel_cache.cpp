#include "kernels/kernel_cache.h"

#include <algorithm>
#include <optional>

#include "kernels/kernel.h"
#include "kernels/kernel_memo.h"

kernel_cache::kernel_cache(kernel& owner) : owner(owner) {}

// Out of line: the memo is complete only here.
kernel_cache::~kernel_cache() = default;

void kernel_cache::bind(const example_set* set, int kernel_cache_mb) {
  clear();
  bound = set;
  const int n = set ? set->size() : 0;
  budget.total = static_cast<std::int64_t>(kernel_cache_mb) * (std::int64_t{1} << 20);
  const std::int64_t one_row = 8 * static_cast<std::int64_t>(n) + 12;
  if (budget.total < one_row) budget.total = one_row;
  rows.set_budget(budget.total);
  const std::optional<value_key> key =
      owner.has_symmetric_values() ? owner.kept_values_key() : std::nullopt;
  if (key && set) {
    if (!memo) memo = std::make_unique<kernel_memo>();
    memo->bind(*set, n, budget.memo(), *key);
  } else {
    memo.reset();
  }
  rows.set_examples_size(n);
}

void kernel_cache::clear() {
  rows.clear();
  forget_kept();
}

void kernel_cache::forget_kept() {
  kept.clear();
  saved.clear();
  keeping = false;
}

kernel_memo* kernel_cache::usable_memo() const {
  if (!memo) return nullptr;
  const std::optional<value_key> key = owner.kept_values_key();
  return key && memo->same_key(*key) ? memo.get() : nullptr;
}

bool kernel_cache::memo_keeps_all() const {
  const kernel_memo* m = usable_memo();
  return m && m->covers_all();
}

bool kernel_cache::reuses_values_for(const example_set& set) const {
  return &set == bound && owner.has_symmetric_values();
}

const double* kernel_cache::get_row(int i) {
  if (const double* row = rows.hit(i)) return row;
  double* row = rows.claim(i);
  if (!row) return nullptr;
  fill_row(i, row);
  rows.commit();
  return row;
}

void kernel_cache::set_examples_size(int n) { rows.set_examples_size(n); }

void kernel_cache::swap(int i, int j) {
  if (memo) memo->swap(i, j);
  rows.swap(i, j);
  // Kept rows hold the positions of their reactivation.
  if (i != j) kept.clear();
  owner.examples_swapped(i, j);
}

bool kernel_cache::anything_to_reuse(int i) const {
  if (!kept.empty() || !saved.empty()) return true;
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
  if (!owner.has_symmetric_values() || !anything_to_reuse(i)) {
    owner.compute_row(i, row);
    if (kernel_memo* m = owner.has_symmetric_values() ? usable_memo() : nullptr)
      for (int j = 0; j < rows.get_examples_size(); ++j) m->put(i, j, row[j]);
    return;
  }
  reuse_row_values(i, 0, rows.get_examples_size(), row);
}

double kernel_cache::value(int i, int j) {
  kernel_memo* m = usable_memo();
  double v;
  if (m && m->get(i, j, &v)) return v;
  v = owner.calculate_K(i, j);
  if (m) m->put(i, j, v);
  return v;
}

void kernel_cache::row_values(const example_set& set, int i, int from, int to, double* out) {
  if (from >= to) return;
  if (!reuses_values_for(set)) {
    missing.clear();
    for (int j = from; j < to; ++j) missing.push_back(j);
    owner.calc_many(set.get_example(i), set, missing.data(), static_cast<int>(missing.size()), out);
    return;
  }
  reuse_row_values(i, from, to, out);
  if (keeping) keep_row(i, from, to, out);
}

// The cheapest look-ups first: the row's own kept values, the memo and the
// row's own slot; then the rows of the other examples, K(j, i) being K(i, j)
// to the bit, and the saved columns. What none holds is computed and given
// to the memo.
void kernel_cache::reuse_row_values(int i, int from, int to, double* out) {
  const example_set& set = *bound;
  const bool use_kept = !kept.empty();
  // Column ranges each source covers, empty where it has nothing.
  int kept_from = from, kept_to = from;
  const double* own_kept = use_kept ? kept.row(i, &kept_from, &kept_to) : nullptr;
  if (!own_kept) kept_from = kept_to = from;
  const int own_kept_from = kept_from, own_kept_to = kept_to;
  kernel_memo* m = usable_memo();
  const double* memo_values = nullptr;
  const unsigned char* memo_known = nullptr;
  const int* memo_ids = nullptr;
  const int memo_end = m && m->row_view(i, &memo_values, &memo_known, &memo_ids)
                           ? std::min(m->bound_count(), to)
                           : from;
  const double* own_row = rows.get_examples_size() >= to ? rows.peek(i) : nullptr;
  // The slots are sorted by example, so one walk finds every row j.
  const int count = rows.get_rows_count();
  const bool column_in_rows = i < rows.get_examples_size();
  int s = 0;
  missing.clear();
  for (int j = from; j < to; ++j) {
    if (j >= own_kept_from && j < own_kept_to) {
      out[j] = own_kept[j];
      continue;
    }
    if (j < memo_end) {
      const int id = memo_ids[j];
      if (id >= 0 && memo_known[id]) {
        out[j] = memo_values[id];
        continue;
      }
    }
    if (own_row) {
      out[j] = own_row[j];
      continue;
    }
    int f = 0, t = 0;
    const double* other = use_kept ? kept.row(j, &f, &t) : nullptr;
    if (other && f <= i && i < t) {
      out[j] = other[i];
      continue;
    }
    const double* cached = nullptr;
    if (column_in_rows) {
      while (s < count && rows.slot_index(s) < j) ++s;
      for (int u = s; u < count && rows.slot_index(u) == j; ++u)
        if (rows.slot_last_used(u) != 0) cached = rows.slot_row(u);
    }
    if (cached)
      out[j] = cached[i];
    else
      missing.push_back(j);
  }
  if (!missing.empty() && !saved.empty()) take_saved(i, from, to, out);
  if (missing.empty()) return;
  owner.calc_many(set.get_example(i), set, missing.data(), static_cast<int>(missing.size()), out);
  if (m)
    for (const int j : missing) m->put(i, j, out[j]);
}

// The missing values of row i that the saved columns hold, taken out of
// the missing list.
void kernel_cache::take_saved(int i, int from, int to, double* out) {
  if (static_cast<int>(have.size()) < to) have.resize(to);
  std::fill(have.begin() + from, have.begin() + to, 1);
  for (const int j : missing) have[j] = 0;
  saved.fill(*bound, i, from, to, out, have);
  std::erase_if(missing, [this](int j) { return have[j] != 0; });
}

void kernel_cache::keep_row(int i, int from, int to, const double* out) {
  int kept_from = 0, kept_to = 0;
  double* row = kept.row(i, &kept_from, &kept_to);
  if (!row) {
    row = kept.add_row(i, budget.kept_rows());
    if (!row) return;
    kept_from = kept_to = from;
  }
  std::copy(out + from, out + to, row + from);
  // Ranges that meet grow together; otherwise the new one replaces the old.
  if (kept_to < from || to < kept_from) {
    kept_from = from;
    kept_to = to;
  }
  kept.set_valid(i, std::min(kept_from, from), std::max(kept_to, to));
}

void kernel_cache::values_against(const example_set& set, const svm_example& x,
                                  const std::vector<int>& js, double* out) {
  if (!owner.has_symmetric_values()) {
    for (const int j : js) out[j] = owner.calc(set.get_example(j), x);
    return;
  }
  // The memo knows the examples by the positions of the bound set.
  kernel_memo* m = &set == bound ? usable_memo() : nullptr;
  const int id = m ? m->id_for(x) : -1;
  missing.clear();
  for (const int j : js)
    if (!(m && m->get_with(j, id, &out[j]))) missing.push_back(j);
  owner.calc_many(x, set, missing.data(), static_cast<int>(missing.size()), out);
  if (m)
    for (const int j : missing) m->put_with(j, id, out[j]);
}

void kernel_cache::deactivate(int from, int to) {
  // When the slots are about to be rebuilt for fewer examples (they held
  // the whole matrix), the rows lose the columns of the examples leaving
  // now; the reactivation needs those values again, so they are saved.
  if (from < to && bound && owner.has_symmetric_values() && !memo_keeps_all() &&
      from < rows.get_examples_size() && rows.slots_for(from) < rows.get_rows_count())
    saved.save(rows, *bound, from, to, budget.saved_columns());
  rows.set_examples_size(from);
}

void kernel_cache::begin_reactivation(const double* alphas) {
  const int total = bound ? bound->size() : 0;
  kept.clear();
  keeping = bound && owner.has_symmetric_values() && !memo_keeps_all();
  if (keeping) {
    kept.begin(total);
    const int length = std::min(rows.get_examples_size(), total);
    for (int i = 0; i < total; ++i) {
      if (alphas[i] == 0) continue;
      const double* cached = rows.peek(i);
      if (!cached) continue;
      double* row = kept.add_row(i, budget.kept_rows());
      if (!row) break;
      std::copy(cached, cached + length, row);
      kept.set_valid(i, 0, length);
    }
  }
  rows.set_examples_size(total);
}

void kernel_cache::end_reactivation() {
  saved.clear();
  keeping = false;
}
