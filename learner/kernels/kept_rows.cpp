/*
 * Stores rows of kernel values within a byte limit, reaching each through a slot number kept per
 * example. begin fixes the number of positions, so it must precede add_row.
 */
#include "kernels/kept_rows.h"

void kept_rows::begin(int n) {
  clear();
  row_of.assign(n > 0 ? n : 0, -1);
}

void kept_rows::clear() {
  row_of.clear();
  valid_from.clear();
  valid_to.clear();
  values.clear();
  bytes = 0;
}

double* kept_rows::add_row(int i, std::int64_t byte_limit) {
  const int n = positions();
  if (i < 0 || i >= n || row_of[i] >= 0) return nullptr;
  const std::int64_t cost = 8 * static_cast<std::int64_t>(n);
  if (bytes + cost > byte_limit) return nullptr;
  bytes += cost;
  // The slot is the size before the push, so the three vectors must grow together.
  row_of[i] = static_cast<int>(values.size());
  // The range 0 .. 0 is empty: no column counts as valid until set_valid.
  valid_from.push_back(0);
  valid_to.push_back(0);
  values.push_back(std::make_unique_for_overwrite<double[]>(n > 0 ? n : 1));
  return values.back().get();
}

void kept_rows::set_valid(int i, int from, int to) {
  if (i < 0 || i >= positions() || row_of[i] < 0) return;
  valid_from[row_of[i]] = from;
  valid_to[row_of[i]] = to;
}
