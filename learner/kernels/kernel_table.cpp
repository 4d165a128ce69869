/*
 * Serves kernel values from a precomputed table and falls back on the wrapped formula where an
 * example has no place there. Binding a set through per_example finds the place of each example
 * and records it by attribute address and by position. Later batches resolve their examples
 * through those records, which is quicker than looking them up by contents. The records are
 * mutable and get updated inside const methods, so calls on one object must not overlap.
 */
#include "kernels/kernel_table.h"

#include "kernels/bound_examples.h"

#include <algorithm>
#include <climits>

namespace marlin {

namespace {

// Readies a row of the table in the cache before it is read out of order:
// a row is read at the places of a set's examples, which follow no order,
// and would otherwise wait on the memory for each of its lines.
void prefetch_row(const double* row, int n) {
  // A step of 8 doubles is 64 bytes, one cache line on common processors.
  for (int k = 0; k < n; k += 8) __builtin_prefetch(row + k);
}

}  // namespace

kernel_table::kernel_table(const kernel& k, std::shared_ptr<const value_table> values)
    : formula(k.clone()), table(std::move(values)) {
  set_dim(k.get_dim());
}

std::vector<double> kernel_table::per_example(const example_set& set) const {
  std::vector<double> places(static_cast<std::size_t>(set.size()));
  by_address.clear();
  far_places.clear();
  // No example has length -1, so a place that nothing is bound to can never pass the length check
  // in place_of.
  lengths.assign(static_cast<std::size_t>(table->size()), -1);
  bound_set = &set;
  positions.clear();
  std::uintptr_t highest = 0;
  long long stored = 0;
  lowest = UINTPTR_MAX;
  for (int i = 0; i < set.size(); ++i) {
    const svm_example x = set.get_example(i);
    places[i] = table->place_of(x);
    positions.push_back({x.att, x.length, static_cast<int>(places[i])});
    if (places[i] < 0 || x.length == 0) continue;
    const auto at = reinterpret_cast<std::uintptr_t>(x.att);
    lowest = std::min(lowest, at);
    highest = std::max(highest, at);
    stored += x.length;
  }
  // The flat array is used when the address span, counted in attributes, is at most twice the
  // stored attributes plus 64: with 100 stored, a span of up to 264. The first test fails when no
  // example qualified, as lowest is then still the maximum and the subtraction would wrap.
  const bool close = highest >= lowest && (highest - lowest) / sizeof(svm_attribute) <=
                                              static_cast<std::uintptr_t>(2 * stored + 64);
  if (close) by_address.assign((highest - lowest) / sizeof(svm_attribute) + 1, 0);
  for (int i = 0; i < set.size(); ++i) {
    const svm_example x = set.get_example(i);
    const int place = static_cast<int>(places[i]);
    if (place < 0 || x.length == 0) continue;
    lengths[place] = x.length;
    if (close)
      by_address[(reinterpret_cast<std::uintptr_t>(x.att) - lowest) / sizeof(svm_attribute)] =
          place + 1;
    else
      far_places[x.att] = place;
  }
  return places;
}

int kernel_table::place_of(const svm_example& x) const {
  int place = -1;
  const auto at = reinterpret_cast<std::uintptr_t>(x.att);
  if (!by_address.empty()) {
    const std::uintptr_t slot = (at - lowest) / sizeof(svm_attribute);
    // An address below lowest wraps to a meaningless slot, so it is tested before the slot is
    // used. An empty slot holds 0 and yields -1.
    if (at >= lowest && slot < by_address.size()) place = by_address[slot] - 1;
  } else if (!far_places.empty()) {
    const auto found = far_places.find(x.att);
    if (found != far_places.end()) place = found->second;
  }
  // An example of no length may share its address with the next one.
  if (place >= 0 && lengths[place] == x.length) return place;
  return table->place_of(x);
}

int kernel_table::place_at(const example_set& set, int j) const {
  const svm_example x = set.get_example(j);
  // The position records describe the set bound last; another set, or a position past its recorded
  // end, goes by address or contents.
  if (&set != bound_set || j >= static_cast<int>(positions.size())) return place_of(x);
  position& p = positions[static_cast<std::size_t>(j)];
  // An exchange has put another example at j, so the record is renewed. This write is why rows are
  // not computed in parallel.
  if (p.att != x.att || p.length != x.length) p = {x.att, x.length, place_of(x)};
  return p.place;
}

bool kernel_table::places_of(const example_set& set, const int* js, int count,
                             std::vector<int>& places) const {
  places.resize(static_cast<std::size_t>(count));
  const bool bound = &set == bound_set;
  const int known = static_cast<int>(positions.size());
  for (int m = 0; m < count; ++m) {
    const int j = js[m];
    // Where the example at j is the one last seen there, its place is known.
    if (bound && j < known) {
      const position& p = positions[static_cast<std::size_t>(j)];
      const svm_example x = set.get_example(j);
      if (p.att == x.att && p.length == x.length && p.place >= 0) {
        places[m] = p.place;
        continue;
      }
    }
    places[m] = place_at(set, j);
    // One example without a place ends the search, and the callers then hand the whole batch to
    // the formula; places is left partly filled.
    if (places[m] < 0) return false;
  }
  return true;
}

void kernel_table::compute_row(const bound_examples& on, int i, int n, double* row) const {
  const std::vector<double>& places = on.per_example();
  const example_set& set = *on.set();
  const int a = static_cast<int>(places[i]);
  const double* from = a >= 0 ? table->row(a) : nullptr;
  if (from) prefetch_row(from, table->size());
  for (int j = 0; j < n; ++j) {
    const int b = static_cast<int>(places[j]);
    // The fallback is per entry here: a missing column costs one formula value, while a missing
    // row i sends every entry to the formula.
    row[j] = from && b >= 0 ? from[b] : formula->calc(set.get_example(i), set.get_example(j));
  }
}

void kernel_table::calc_many(const svm_example& x, const example_set& set, const int* js,
                             int count, double* out, dense_rows& dense) const {
  std::vector<int> places;
  const int a = place_of(x);
  if (a < 0 || !places_of(set, js, count, places)) {
    formula->calc_many(x, set, js, count, out, dense);
    return;
  }
  const double* from = table->row(a);
  prefetch_row(from, table->size());
  // Results go to the example's own index, not to the batch position: js = {4, 9} fills out[4] and
  // out[9].
  for (int m = 0; m < count; ++m) out[js[m]] = from[places[m]];
}

void kernel_table::calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js,
                             int count, const int* first, double* const* outs,
                             dense_rows& dense) const {
  // The rows first, so that they reach the cache while the places are found.
  std::vector<const double*> from(static_cast<std::size_t>(nx));
  bool known = true;
  for (int r = 0; r < nx && known; ++r) {
    const int a = place_of(xs[r]);
    known = a >= 0;
    if (known) from[r] = table->row(a);
    if (known) prefetch_row(from[r], table->size());
  }
  std::vector<int> places;
  known = known && places_of(set, js, count, places);
  if (!known) {
    formula->calc_rows(xs, nx, set, js, count, first, outs, dense);
    return;
  }
  // Row r starts at batch position first[r]. With count 5 and first[r] = 2, the entries for js[2]
  // to js[4] are written and those for js[0] and js[1] stay untouched.
  for (int r = 0; r < nx; ++r)
    for (int m = first[r]; m < count; ++m) outs[r][js[m]] = from[r][places[m]];
}

}  // namespace marlin
