#include "kernels/row_cache.h"

#include "common/console.h"
#include "common/thread_pool.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <new>
#include <utility>

namespace marlin {

int row_cache::slots_for(int n) const {
  if (n <= 0 || budget <= 0) return 0;
  const std::uint64_t cost = 8 * static_cast<std::uint64_t>(n) + 12;
  const std::uint64_t affordable = static_cast<std::uint64_t>(budget) / cost;
  return affordable < static_cast<std::uint64_t>(n) ? static_cast<int>(affordable) : n;
}

// Every slot gets its buffer here, all in one block, so that training never
// allocates; pages of the block count only once values are written there.
// A budget beyond what the system will reserve at once (more than its
// memory, say) leaves the buffers to be made as slots are first used.
void row_cache::allocate_slots(int r, int n) {
  rows_count = r;
  rows.assign(r, nullptr);
  checked.clear();
  block.reset();
  block = page_block(static_cast<std::size_t>(r) * n);
  for (int s = 0; block && s < r; ++s) rows[s] = block.get() + static_cast<std::size_t>(s) * n;
  last_used.assign(r, 0);
  index.assign(r + 1, n);
  filled.assign(r, 0);
}

void row_cache::clear() {
  rows = decltype(rows)();
  block.reset();
  checked = decltype(checked)();
  last_used = {};
  index = {};
  filled = {};
  rows_count = 0;
  examples_size = 0;
  full_size = 0;
  counter = 0;
  claimed = -1;
}

// The first slot whose entry is not below i. The entries ascend, so this
// is the bisection's answer; halving a window without a branch per step
// spares the mispredictions of a data-dependent one.
int row_cache::lookup(int i) const {
  if (rows_count <= 0) return 0;
  const int* first = index.data();
  const int* base = first;
  int length = rows_count;
  while (length > 1) {
    const int half = length / 2;
    base = base[half] < i ? base + half : base;
    length -= half;
  }
  return static_cast<int>(base - first) + (*base < i ? 1 : 0);
}

int row_cache::valid_slot(int i) const {
  if (rows_count <= 0 || i < 0 || i >= full_size) return -1;
  for (int s = lookup(i); s < rows_count && index[s] == i; ++s)
    if (last_used[s] != 0) return s;
  return -1;
}

bool row_cache::is_cached(int i) const {
  const int s = valid_slot(i);
  return s >= 0 && filled[s] >= examples_size;
}

double* row_cache::peek(int i, int* count) {
  const int s = valid_slot(i);
  if (s < 0) return nullptr;
  *count = filled[s];
  return rows[s];
}

const double* row_cache::peek(int i, int* count) const {
  return const_cast<row_cache*>(this)->peek(i, count);
}

void row_cache::extend(int i, int count) {
  const int s = valid_slot(i);
  if (s >= 0 && count > filled[s]) filled[s] = count;
}

int row_cache::choose_victim(int s, int i) const {
  if (index[s] == i) return s;
  int v = rows_count - 1;
  int m = last_used[v];
  for (int k = 0; k < rows_count; ++k) {
    if (last_used[k] < m) {
      v = k;
      m = last_used[k];
    }
  }
  return v;
}

// Stamps are ints; before the counter would overflow, the valid stamps are
// renumbered 1, 2, ... in their order, which keeps every later choice of
// victim the same.
void row_cache::renumber_stamps() {
  std::vector<std::pair<int, int>> order;
  for (int s = 0; s < rows_count; ++s) {
    if (last_used[s] > 0) order.emplace_back(last_used[s], s);
  }
  std::sort(order.begin(), order.end());
  counter = 0;
  for (const auto& [stamp, slot] : order) last_used[slot] = ++counter;
}

int row_cache::next_stamp() {
  if (counter == INT_MAX) renumber_stamps();
  return ++counter;
}

double* row_cache::hit(int i, int* count) {
  if (rows_count == 0) return nullptr;
  const int p = lookup(i);
  const int s = p == rows_count ? p - 1 : p;
  if (index[s] != i || last_used[s] == 0) return nullptr;
  last_used[s] = next_stamp();
  *count = filled[s];
  return rows[s];
}

double* row_cache::claim(int i) {
  if (rows_count == 0) return nullptr;
  const int p = lookup(i);
  const int s = p == rows_count ? p - 1 : p;
  const int v = choose_victim(s, i);
  double* buffer = rows[v];
  int target;
  if (p <= v) {
    for (int k = v; k > p; --k) {
      rows[k] = rows[k - 1];
      last_used[k] = last_used[k - 1];
      index[k] = index[k - 1];
      filled[k] = filled[k - 1];
    }
    target = p;
  } else {
    for (int k = v; k < p - 1; ++k) {
      rows[k] = rows[k + 1];
      last_used[k] = last_used[k + 1];
      index[k] = index[k + 1];
      filled[k] = filled[k + 1];
    }
    target = p - 1;
  }
  // An evicted row's buffer takes the new values.
  if (!buffer) {
    checked.push_back(std::make_unique_for_overwrite<double[]>(full_size));
    buffer = checked.back().get();
  }
  rows[target] = buffer;
  // Until it is filled the slot holds no valid row.
  last_used[target] = 0;
  index[target] = i;
  filled[target] = 0;
  claimed = target;
  return rows[target];
}

void row_cache::commit() {
  if (claimed < 0) return;
  last_used[claimed] = next_stamp();
  filled[claimed] = examples_size;
  claimed = -1;
}

// Growing beyond the room of the rows (the first call after a bind) starts
// empty. Otherwise only the active count changes: shrinking keeps every row
// whole, and growing back finds them again, the rows computed while shrunk
// being filled up as they are asked for.
void row_cache::set_examples_size(int n) {
  if (n > full_size) {
    clear();
    examples_size = full_size = n;
    allocate_slots(slots_for(n), n);
    return;
  }
  examples_size = n;
}

void row_cache::swap(int i, int j) {
  const std::pair<int, int> one{i, j};
  swap_all(&one, 1);
}

// The rows of examples i and j change places; a column outside the rows
// cannot be exchanged, so then no row stays right.
void row_cache::swap_slots(int i, int j) {
  if (i < 0 || j < 0 || i >= full_size || j >= full_size) {
    std::fill(last_used.begin(), last_used.end(), 0);
    return;
  }
  const int pi = lookup(i);
  const int pj = lookup(j);
  const bool has_i = pi < rows_count && index[pi] == i;
  const bool has_j = pj < rows_count && index[pj] == j;
  if (has_i && has_j) {
    std::swap(rows[pi], rows[pj]);
    std::swap(last_used[pi], last_used[pj]);
    std::swap(filled[pi], filled[pj]);
  } else if (has_i) {
    last_used[pi] = 0;
  } else if (has_j) {
    last_used[pj] = 0;
  }
}

// Rows move with their fill counts, so the columns of each row can take
// every exchange at once: one walk per row instead of one per exchange
// and row, which a shrinking of thousands of examples would spend in cache
// misses.
void row_cache::swap_all(const std::pair<int, int>* pairs, int count, thread_pool* pool) {
  if (rows_count == 0) return;
  for (int p = 0; p < count; ++p) swap_slots(pairs[p].first, pairs[p].second);
  // Each row takes its exchanges on its own. Rows times exchanges below
  // this (about 1 ns each) stay on one thread: less than some forks and
  // joins of the pool.
  constexpr long long min_parallel_swaps = 1 << 16;
  const auto swap_rows = [&](int first, int last) {
    for (int s = first; s < last; ++s) {
      if (last_used[s] == 0) continue;
      double* row = rows[s];
      int f = filled[s];
      for (int p = 0; p < count; ++p) {
        const int low = std::min(pairs[p].first, pairs[p].second);
        const int high = std::max(pairs[p].first, pairs[p].second);
        if (high < f)
          std::swap(row[low], row[high]);
        else if (low < f)
          f = low;  // column low would take an unknown value
      }
      filled[s] = f;
    }
  };
  // Slots that never held a row sort last (index full_size): the blocks
  // share those before them.
  const int used = lookup(full_size);
  const long long work = static_cast<long long>(used) * count;
  if (!pool || pool->size() < 2 || used < 2 || work < min_parallel_swaps) {
    swap_rows(0, rows_count);
    return;
  }
  const int blocks = std::min(used, 2 * pool->size());
  pool->run(blocks, [&](int b) {
    swap_rows(static_cast<int>(static_cast<long long>(used) * b / blocks),
              static_cast<int>(static_cast<long long>(used) * (b + 1) / blocks));
  });
}

bool row_cache::check_cache() {
  bool ok = true;
  console() << "Checking cache" << std::endl;
  for (int s = 0; s < rows_count; ++s) {
    if (!rows[s]) {
      console() << "ERROR: row[" << s << "] = 0" << std::endl;
      ok = false;
    }
  }
  console() << "rows[i] checked" << std::endl;
  if (!index.empty()) {
    for (int s = 0; s <= rows_count; ++s) {
      const int before = s == 0 ? index[0] : index[s - 1];
      if (index[s] < 0 || index[s] > full_size) {
        console() << "ERROR: index[" << s << "] = " << index[s] << std::endl;
        ok = false;
      }
      if (index[s] < before) {
        console() << "ERROR: index[" << s << "] descending" << std::endl;
        ok = false;
      }
    }
  }
  console() << "index[i] checked" << std::endl;
  for (int s = 0; s < rows_count; ++s) {
    if (last_used[s] < 0 || last_used[s] > counter) {
      console() << "ERROR: last_used[" << s << "] = " << last_used[s] << std::endl;
      ok = false;
    }
  }
  console() << "last_used[i] checked" << std::endl;
  for (int s = 0; s < rows_count; ++s) {
    if (filled[s] < 0 || filled[s] > full_size) {
      console() << "ERROR: filled[" << s << "] = " << filled[s] << std::endl;
      ok = false;
    }
  }
  console() << "complete cache test" << std::endl;
  for (int s = 0; s < rows_count; ++s) {
    console() << s << " " << std::flush;
    if (!rows[s]) continue;
    // Reallocating every row lets a memory checker catch a short buffer.
    auto copy = std::make_unique_for_overwrite<double[]>(full_size);
    std::copy(rows[s], rows[s] + full_size, copy.get());
    rows[s] = copy.get();
    checked.push_back(std::move(copy));
  }
  console() << "cache test succeeded" << std::endl;
  return ok;
}

}  // namespace marlin
