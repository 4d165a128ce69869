/*
 * Keeps kernel values for reuse in two stores that recognise examples by the address of their
 * attribute array. kernel_block goes by position: begin records the order, add_row hands out
 * memory for the caller to fill, set_valid declares the filled columns, and matches tells whether
 * the order still stands. shrunk_columns goes by pairs of examples: save copies columns out of the
 * kernel's row cache, and fill later hands back the pairs it finds.
 */
#include "trainer/kernel_block.h"

#include <typeinfo>
#include <utility>

#include "kernels/kernel.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_polynomial.h"
#include "kernels/kernel_radial.h"

void kernel_block::begin(const example_set& set, int n) {
  clear();
  identity.resize(n);
  lengths.resize(n);
  row_of.assign(n, -1);
  for (int i = 0; i < n; ++i) {
    const svm_example e = set.get_example(i);
    identity[i] = e.att;
    lengths[i] = e.length;
  }
}

void kernel_block::clear() {
  identity.clear();
  lengths.clear();
  row_of.clear();
  valid_from.clear();
  valid_to.clear();
  values.clear();
  bytes = 0;
}

double* kernel_block::add_row(int i, std::int64_t byte_limit) {
  const int n = static_cast<int>(identity.size());
  if (i < 0 || i >= n || row_of[i] >= 0) return nullptr;
  const std::int64_t cost = 8 * static_cast<std::int64_t>(n);
  if (bytes + cost > byte_limit) return nullptr;
  bytes += cost;
  row_of[i] = static_cast<int>(values.size());
  // The range stays empty, 0 to 0, until set_valid, so uninitialised values are not reported as
  // valid.
  valid_from.push_back(0);
  valid_to.push_back(0);
  values.emplace_back(new double[n > 0 ? n : 1]);
  return values.back().get();
}

void kernel_block::set_valid(int i, int from, int to) {
  if (i < 0 || i >= static_cast<int>(row_of.size()) || row_of[i] < 0) return;
  valid_from[row_of[i]] = from;
  valid_to[row_of[i]] = to;
}

const double* kernel_block::row(int i, int* from, int* to) const {
  if (i < 0 || i >= static_cast<int>(row_of.size()) || row_of[i] < 0) return nullptr;
  *from = valid_from[row_of[i]];
  *to = valid_to[row_of[i]];
  return values[row_of[i]].get();
}

bool kernel_block::matches(const example_set& set, int n) const {
  if (values.empty() || static_cast<int>(identity.size()) != n) return false;
  for (int i = 0; i < n; ++i) {
    const svm_example e = set.get_example(i);
    if (e.att != identity[i] || e.length != lengths[i]) return false;
  }
  return true;
}

bool kernel_rows_are_calc(const kernel& k) {
  const std::type_info& t = typeid(k);
  // Exact types are compared, so a class derived from one of these, which may compute its rows
  // differently, does not match.
  return t == typeid(kernel_radial) || t == typeid(kernel_dot) || t == typeid(kernel_lin_dot) ||
         t == typeid(kernel_polynomial);
}

const double* peek_cached_row(const kernel& k, int i) {
  const int count = k.get_rows_count();
  if (count <= 0 || i < 0 || i >= k.get_examples_size()) return nullptr;
  // Slots holding i are tried in turn, passing over those stamped 0.
  for (int s = k.lookup(i); s < count && k.slot_index(s) == i; ++s)
    if (k.slot_last_used(s) != 0) return k.slot_row(s);
  return nullptr;
}

void shrunk_columns::clear() {
  events.clear();
  bytes = 0;
}

void shrunk_columns::save(const kernel& k, const example_set& set, int from, int to,
                          std::int64_t byte_limit) {
  const int count = k.get_rows_count();
  if (from < 0 || to > k.get_examples_size() || from >= to) return;
  event e;
  e.from = from;
  e.to = to;
  for (int j = from; j < to; ++j) e.column.push_back(set.get_example(j).att);
  const std::int64_t width = to - from;
  for (int s = 0; s < count; ++s) {
    const int i = k.slot_index(s);
    if (k.slot_last_used(s) == 0 || i < 0 || i >= set.size()) continue;
    if (bytes + 8 * width > byte_limit) break;
    const double* row = k.slot_row(s);
    // Examples without attributes share the null array and are equal.
    if (!e.row_of.emplace(set.get_example(i).att, e.row_of.size()).second) continue;
    // The number stored for this example was the map's size before the insertion, which equals its
    // row's place in values because each new key appends one row.
    e.values.insert(e.values.end(), row + from, row + to);
    bytes += 8 * width;
  }
  if (!e.row_of.empty()) events.push_back(std::move(e));
}

void shrunk_columns::fill(const example_set& set, int i, int from, int to, double* out,
                          std::vector<char>& have) const {
  const svm_example x = set.get_example(i);
  for (const event& e : events) {
    const auto found = e.row_of.find(x.att);
    if (found == e.row_of.end()) continue;
    // With columns 40 to 49 saved, row 2 starts at value 20, and column 45 of it is value 25.
    const double* values = e.values.data() + found->second * (e.to - e.from);
    const int lo = e.from > from ? e.from : from;
    const int hi = e.to < to ? e.to : to;
    for (int j = lo; j < hi; ++j) {
      // Position j may hold another example since the save; its entry is then left for the caller
      // to compute.
      if (have[j] || set.get_example(j).att != e.column[j - e.from]) continue;
      out[j] = values[j - e.from];
      have[j] = 1;
    }
  }
}
