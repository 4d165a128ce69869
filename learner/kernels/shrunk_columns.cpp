/*
 * Keeps blocks of kernel values under the attribute pointers of their examples. A save that stores
 * at least one row appends an event, and fill searches the events oldest first. The pointers serve
 * as identities, so the attribute arrays must outlive the events.
 */
#include "kernels/shrunk_columns.h"

#include <utility>

#include "kernels/row_cache.h"

void shrunk_columns::clear() {
  events.clear();
  bytes = 0;
}

void shrunk_columns::save(const row_cache& rows, const example_set& set, int from, int to,
                          std::int64_t byte_limit) {
  const int count = rows.get_rows_count();
  if (from < 0 || to > rows.get_examples_size() || from >= to) return;
  event e;
  e.from = from;
  e.to = to;
  for (int j = from; j < to; ++j) e.column.push_back(set.get_example(j).att);
  const std::int64_t width = to - from;
  for (int s = 0; s < count; ++s) {
    const int i = rows.slot_index(s);
    if (rows.slot_last_used(s) == 0 || i < 0 || i >= set.size()) continue;
    // Rows of one save cost the same, so after one that does not fit none will: with 4 columns and
    // a limit of 100 bytes, three rows take 96 and the fourth ends the loop.
    if (bytes + 8 * width > byte_limit) break;
    const double* row = rows.slot_row(s);
    // Examples without attributes share the null array and are equal.
    if (!e.row_of.emplace(set.get_example(i).att, e.row_of.size()).second) continue;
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
    // For saved columns 10 to 13, row number 2 starts at 2 * 4 = 8, so column 12 is e.values[10].
    const double* values = e.values.data() + found->second * (e.to - e.from);
    const int lo = e.from > from ? e.from : from;
    const int hi = e.to < to ? e.to : to;
    for (int j = lo; j < hi; ++j) {
      // Column j is served only if position j holds the same example as at the save.
      if (have[j] || set.get_example(j).att != e.column[j - e.from]) continue;
      out[j] = values[j - e.from];
      have[j] = 1;
    }
  }
}
