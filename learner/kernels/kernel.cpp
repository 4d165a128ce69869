#include "kernels/kernel.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <typeinfo>
#include <utility>
#include <vector>

#include "common/exceptions.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_memo.h"
#include "kernels/kernel_polynomial.h"
#include "kernels/kernel_radial.h"
#include "kernels/sparse_walk.h"

double dot_product(const svm_example& x, const svm_example& y) {
  double sum = 0.0;
  int a = 0;
  int b = 0;
  while (a < x.length && b < y.length) {
    const int ia = x.att[a].index;
    const int ib = y.att[b].index;
    if (ia == ib) {
      sum += x.att[a].value * y.att[b].value;
      ++a;
      ++b;
    } else if (ia < ib) {
      ++a;
    } else {
      ++b;
    }
  }
  return sum;
}

double distance2(const svm_example& x, const svm_example& y) {
  double sum = 0.0;
  // Dense stretches with the same indices in both examples take a tight
  // loop; the sums are added in the same order as by the general walk.
  const int common = x.length < y.length ? x.length : y.length;
  const svm_attribute* xa = x.att;
  const svm_attribute* ya = y.att;
  int a = 0;
  // Four at a time while the four index pairs agree: fewer branches per
  // value, and the additions still go one by one in index order.
  for (; a + 4 <= common; a += 4) {
    const int differ = (xa[a].index ^ ya[a].index) | (xa[a + 1].index ^ ya[a + 1].index) |
                       (xa[a + 2].index ^ ya[a + 2].index) | (xa[a + 3].index ^ ya[a + 3].index);
    if (differ != 0) break;
    const double d0 = xa[a].value - ya[a].value;
    const double d1 = xa[a + 1].value - ya[a + 1].value;
    const double d2 = xa[a + 2].value - ya[a + 2].value;
    const double d3 = xa[a + 3].value - ya[a + 3].value;
    sum += d0 * d0;
    sum += d1 * d1;
    sum += d2 * d2;
    sum += d3 * d3;
  }
  while (a < common && x.att[a].index == y.att[a].index) {
    const double d = x.att[a].value - y.att[a].value;
    sum += d * d;
    ++a;
  }
  int b = a;
  while (a < x.length && b < y.length) {
    const int ia = x.att[a].index;
    const int ib = y.att[b].index;
    if (ia == ib) {
      const double d = x.att[a].value - y.att[b].value;
      sum += d * d;
      ++a;
      ++b;
    } else if (ia < ib) {
      sum += x.att[a].value * x.att[a].value;
      ++a;
    } else {
      sum += y.att[b].value * y.att[b].value;
      ++b;
    }
  }
  for (; a < x.length; ++a) sum += x.att[a].value * x.att[a].value;
  for (; b < y.length; ++b) sum += y.att[b].value * y.att[b].value;
  return sum;
}

// Out of line: the memo is complete only here.
kernel::kernel() = default;

kernel::~kernel() {
  clear();
  drop_memo(*this);
}

void kernel::input(std::istream&) {
  throw read_exception("ERROR: Attempt to read in abstract kernel.");
}

void kernel::output(std::ostream& out) const { out << "Abstract kernel" << std::endl; }

double kernel::calc(const svm_example& x, const svm_example& y) const { return dot_product(x, y); }

double kernel::calculate_K(int i, int j) const {
  kernel_memo* memo = usable_memo(*this);
  double value;
  if (memo && memo->get(i, j, &value)) return value;
  value = calc(examples->get_example(i), examples->get_example(j));
  if (memo) memo->put(i, j, value);
  return value;
}

namespace {

// Kernels whose calc(x, y) and calc(y, x) are the same double: the terms
// are combined per index in ascending order, and x - y, y - x as well as
// x * y, y * x round alike. Only these exact types qualify; a derived type
// may compute something else.
bool has_symmetric_values(const kernel& k) {
  const std::type_info& t = typeid(k);
  return t == typeid(kernel_radial) || t == typeid(kernel_dot) || t == typeid(kernel_lin_dot) ||
         t == typeid(kernel_polynomial);
}

}  // namespace

void kernel::compute_row(int i, double* row) const {
  const svm_example x = examples->get_example(i);
  if (!has_symmetric_values(*this)) {
    for (int j = 0; j < examples_size; ++j) {
      if (j + prefetch_distance < examples_size)
        prefetch_attributes(examples->get_example(j + prefetch_distance));
      row[j] = calc(x, examples->get_example(j));
    }
    return;
  }
  // K(i, j) is K(j, i): take it from row j when the cache holds that row
  // (the slots are sorted by example, so one walk finds them all). The
  // slot being filled is not valid yet and is passed over.
  const kernel_radial* radial =
      typeid(*this) == typeid(kernel_radial) ? static_cast<const kernel_radial*>(this) : nullptr;
  kernel_memo* memo = usable_memo(*this);
  const double* memo_values = nullptr;
  const unsigned char* memo_known = nullptr;
  const int* memo_ids = nullptr;
  if (memo && !memo->row_view(i, &memo_values, &memo_known, &memo_ids)) memo_values = nullptr;
  const int memo_count = memo ? memo->bound_count() : 0;
  // With nothing to reuse, the plain walk with its prefetching is the
  // fastest way through a memory-bound row.
  bool reusable = memo_values != nullptr;
  for (int t = 0; t < rows_count && !reusable; ++t) reusable = last_used[t] != 0;
  if (!reusable) {
    for (int j = 0; j < examples_size; ++j) {
      if (j + prefetch_distance < examples_size)
        prefetch_attributes(examples->get_example(j + prefetch_distance));
      row[j] = calc(x, examples->get_example(j));
    }
    if (memo)
      for (int j = 0; j < examples_size; ++j) memo->put(i, j, row[j]);
    return;
  }
  std::vector<int> missing;
  int s = 0;
  // The memo is asked first: it is the cheaper look-up, and both hold the
  // same doubles.
  for (int j = 0; j < examples_size; ++j) {
    if (memo_values && j < memo_count) {
      const int id = memo_ids[j];
      if (id >= 0 && memo_known[id]) {
        row[j] = memo_values[id];
        continue;
      }
    }
    while (s < rows_count && index[s] < j) ++s;
    const double* cached = nullptr;
    for (int t = s; t < rows_count && index[t] == j; ++t)
      if (last_used[t] != 0) cached = rows[t];
    if (cached) {
      row[j] = cached[i];
      continue;
    }
    if (radial) {
      missing.push_back(j);
    } else {
      if (j + prefetch_distance < examples_size)
        prefetch_attributes(examples->get_example(j + prefetch_distance));
      row[j] = calc(x, examples->get_example(j));
      if (memo) memo->put(i, j, row[j]);
    }
  }
  if (radial) {
    radial_values(radial->gamma, x, *examples, missing.data(), static_cast<int>(missing.size()),
                  row);
    if (memo)
      for (const int j : missing) memo->put(i, j, row[j]);
  }
}

std::ostream& operator<<(std::ostream& out, const kernel& k) {
  k.output(out);
  return out;
}

// ---- row cache -------------------------------------------------------------

void kernel::init(int kernel_cache_mb, example_set* set) {
  clear();
  examples = set;
  dim = set ? set->dim() : 0;
  const int n = set ? set->size() : 0;
  budget = static_cast<std::int64_t>(kernel_cache_mb) * (std::int64_t{1} << 20);
  const std::int64_t one_row = 8 * static_cast<std::int64_t>(n) + 12;
  if (budget < one_row) budget = one_row;
  // The memo may take half as many bytes as the row cache (and the
  // trainer's kept values a quarter each), so that the whole stays within
  // twice the budget.
  if (kernel_memo* memo = memo_of(*this, true)) {
    if (set)
      memo->bind(*set, n, budget / 2, memo_signature(*this));
    else
      drop_memo(*this);
  }
  set_examples_size(n);
}

int kernel::slots_for(int n) const {
  if (n <= 0 || budget <= 0) return 0;
  const std::uint64_t cost = 8 * static_cast<std::uint64_t>(n) + 12;
  const std::uint64_t affordable = static_cast<std::uint64_t>(budget) / cost;
  return affordable < static_cast<std::uint64_t>(n) ? static_cast<int>(affordable) : n;
}

void kernel::allocate_slots(int r, int n) {
  rows_count = r;
  rows = new double*[r]();
  last_used = new int[r]();
  index = new int[r + 1];
  std::fill(index, index + r + 1, n);
}

void kernel::clear() {
  if (rows) {
    for (int s = 0; s < rows_count; ++s) delete[] rows[s];
  }
  delete[] rows;
  delete[] last_used;
  delete[] index;
  rows = nullptr;
  last_used = nullptr;
  index = nullptr;
  rows_count = 0;
  examples_size = 0;
  counter = 0;
}

// The first slot whose entry is not below i. The entries ascend, so this
// is the bisection's answer; halving a window without a branch per step
// spares the mispredictions of a data-dependent one.
int kernel::lookup(int i) const {
  if (rows_count <= 0) return 0;
  const int* base = index;
  int length = rows_count;
  while (length > 1) {
    const int half = length / 2;
    base = base[half] < i ? base + half : base;
    length -= half;
  }
  return static_cast<int>(base - index) + (*base < i ? 1 : 0);
}

bool kernel::is_cached(int i) const {
  if (rows_count == 0) return false;
  const int p = lookup(i);
  return p < rows_count && index[p] == i && last_used[p] != 0;
}

int kernel::choose_victim(int s, int i) const {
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
void kernel::renumber_stamps() {
  std::vector<std::pair<int, int>> order;
  for (int s = 0; s < rows_count; ++s) {
    if (last_used[s] > 0) order.emplace_back(last_used[s], s);
  }
  std::sort(order.begin(), order.end());
  counter = 0;
  for (const auto& [stamp, slot] : order) last_used[slot] = ++counter;
}

int kernel::next_stamp() {
  if (counter == INT_MAX) renumber_stamps();
  return ++counter;
}

const double* kernel::get_row(int i) {
  if (rows_count == 0) return nullptr;
  const int p = lookup(i);
  const int s = p == rows_count ? p - 1 : p;
  if (index[s] == i && last_used[s] != 0) {
    last_used[s] = next_stamp();
    return rows[s];
  }
  const int v = choose_victim(s, i);
  double* buffer = rows[v];
  int target;
  if (p <= v) {
    for (int k = v; k > p; --k) {
      rows[k] = rows[k - 1];
      last_used[k] = last_used[k - 1];
      index[k] = index[k - 1];
    }
    target = p;
  } else {
    for (int k = v; k < p - 1; ++k) {
      rows[k] = rows[k + 1];
      last_used[k] = last_used[k + 1];
      index[k] = index[k + 1];
    }
    target = p - 1;
  }
  if (!buffer) buffer = new double[examples_size];
  rows[target] = buffer;
  // Until compute_row is done the slot holds no valid row.
  last_used[target] = 0;
  index[target] = i;
  compute_row(i, buffer);
  last_used[target] = next_stamp();
  return buffer;
}

void kernel::set_examples_size(int n) {
  if (n > examples_size) {
    clear();
    examples_size = n;
    allocate_slots(slots_for(n), n);
    return;
  }
  if (n == examples_size) return;
  const int r = slots_for(n);
  if (r >= rows_count) return;
  shrink_to(n, r);
}

// Rebuilds the cache with r < rows_count slots of rows cut to n values,
// keeping the valid rows in slot order while new slots remain.
void kernel::shrink_to(int n, int r) {
  double** old_rows = rows;
  int* old_last_used = last_used;
  int* old_index = index;
  const int old_count = rows_count;

  allocate_slots(r, n);
  int t = 0;
  int k = 0;
  for (; k < old_count && t < r; ++k) {
    if (old_last_used[k] > 0) {
      double* copy = new double[n];
      std::copy(old_rows[k], old_rows[k] + n, copy);
      rows[t] = copy;
      last_used[t] = old_last_used[k];
      index[t] = old_index[k];
      ++t;
    }
    delete[] old_rows[k];
  }
  for (; k < old_count; ++k) delete[] old_rows[k];
  delete[] old_rows;
  delete[] old_last_used;
  delete[] old_index;
  examples_size = n;
}

void kernel::swap(int i, int j) {
  if (kernel_memo* memo = memo_of(*this, false)) memo->swap(i, j);
  if (rows_count == 0) return;
  if (i < 0 || j < 0 || i >= examples_size || j >= examples_size) {
    // A column outside the rows cannot be exchanged: no row stays right.
    std::fill(last_used, last_used + rows_count, 0);
    return;
  }
  const int pi = lookup(i);
  const int pj = lookup(j);
  const bool has_i = pi < rows_count && index[pi] == i;
  const bool has_j = pj < rows_count && index[pj] == j;
  if (has_i && has_j) {
    std::swap(rows[pi], rows[pj]);
    std::swap(last_used[pi], last_used[pj]);
  } else if (has_i) {
    last_used[pi] = 0;
  } else if (has_j) {
    last_used[pj] = 0;
  }
  for (int s = 0; s < rows_count; ++s) {
    if (rows[s]) std::swap(rows[s][i], rows[s][j]);
  }
}

bool kernel::check_cache() {
  bool ok = true;
  std::cout << "Checking cache" << std::endl;
  for (int s = 0; s < rows_count; ++s) {
    if (!rows[s]) {
      std::cout << "ERROR: row[" << s << "] = 0" << std::endl;
      ok = false;
    }
  }
  std::cout << "rows[i] checked" << std::endl;
  if (index) {
    for (int s = 0; s <= rows_count; ++s) {
      const int before = s == 0 ? index[0] : index[s - 1];
      if (index[s] < 0 || index[s] > examples_size) {
        std::cout << "ERROR: index[" << s << "] = " << index[s] << std::endl;
        ok = false;
      }
      if (index[s] < before) {
        std::cout << "ERROR: index[" << s << "] descending" << std::endl;
        ok = false;
      }
    }
  }
  std::cout << "index[i] checked" << std::endl;
  for (int s = 0; s < rows_count; ++s) {
    if (last_used[s] < 0 || last_used[s] > counter) {
      std::cout << "ERROR: last_used[" << s << "] = " << last_used[s] << std::endl;
      ok = false;
    }
  }
  std::cout << "last_used[i] checked" << std::endl;
  std::cout << "complete cache test" << std::endl;
  for (int s = 0; s < rows_count; ++s) {
    std::cout << s << " " << std::flush;
    if (!rows[s]) continue;
    // Reallocating every row lets a memory checker catch a short buffer.
    double* copy = new double[examples_size];
    std::copy(rows[s], rows[s] + examples_size, copy);
    delete[] rows[s];
    rows[s] = copy;
  }
  std::cout << "cache test succeeded" << std::endl;
  return ok;
}
