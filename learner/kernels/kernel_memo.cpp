/*
 * Keeps kernel values in a square table indexed by ids, where an id stands for the exact contents
 * of an example. Binding a set gives each position an id, by hash and then by full comparison, and
 * adds new contents while the limit allows. Storing a value and swapping positions both work
 * through these position ids, so bind must come first.
 */
#include "kernels/kernel_memo.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace marlin {

namespace {

std::uint64_t content_hash(const svm_example& e) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<std::uint64_t>(e.length));
  for (int k = 0; k < e.length; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, &e.att[k].value, sizeof bits);
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(e.att[k].index)));
    mix(bits);
  }
  return h;
}

bool same_content(const std::vector<svm_attribute>& a, const svm_example& e) {
  if (static_cast<int>(a.size()) != e.length) return false;
  for (int k = 0; k < e.length; ++k) {
    if (a[k].index != e.att[k].index) return false;
    if (std::memcmp(&a[k].value, &e.att[k].value, sizeof(double)) != 0) return false;
  }
  return true;
}

}  // namespace

void kernel_memo::bind(const example_set& set, int n, std::int64_t byte_limit,
                       const value_key& key) {
  // Ids, values and limits belong to one key, so they are dropped together.
  if (!same_key(key)) {
    contents.clear();
    buckets.clear();
    values.reset();
    known.clear();
    capacity = 0;
    limit = 0;
    bound_key = key;
    bound_once = true;
  }
  // A value and its flag take 9 bytes; the table is square.
  const double fit =
      std::floor(std::sqrt(static_cast<double>(byte_limit > 0 ? byte_limit : 0) / 9));
  // The cap keeps the cast to int in range. A limit of 900 bytes affords 10 ids, as 10 * 10 * 9 =
  // 900.
  const int affordable = fit > 1e9 ? 1000000000 : static_cast<int>(fit);
  // Under one key the limit never falls, so ids already given out stay valid.
  if (affordable > limit) limit = affordable;
  // Room for this set at once; later sets of mostly the same examples
  // then add only a little.
  const int room = static_cast<int>(contents.size()) + (n > 0 ? n : 0);
  if (capacity == 0 && room > 0) grow(room < limit ? room : limit);
  position_id.assign(n > 0 ? n : 0, -1);
  unstored = 0;
  for (int i = 0; i < n; ++i) {
    position_id[i] = id_of(set.get_example(i));
    if (position_id[i] < 0) ++unstored;
  }
}

int kernel_memo::id_of(const svm_example& e) {
  const std::uint64_t h = content_hash(e);
  auto found = buckets.find(h);
  if (found != buckets.end()) {
    for (const int id : found->second)
      if (same_content(contents[id], e)) return id;
  }
  const int id = static_cast<int>(contents.size());
  // A full table still serves the contents it knows; only new ones get -1.
  if (id >= limit) return -1;
  contents.emplace_back(e.att, e.att + e.length);
  buckets[h].push_back(id);
  if (id >= capacity) grow(id + 1);
  return id;
}

void kernel_memo::grow(int wanted) {
  // Growing by a quarter saves repeated copying: at capacity 100, a request for 101 gives 125,
  // unless limit is lower.
  int next = capacity + capacity / 4;
  if (next < wanted) next = wanted;
  if (next > limit) next = limit;
  auto v = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(next) * next);
  std::vector<unsigned char> k(static_cast<std::size_t>(next) * next, 0);
  for (int a = 0; a < capacity; ++a) {
    for (int b = 0; b < capacity; ++b) {
      // The row length is the capacity, so entries move: (1, 2) goes from 6 at capacity 4 to 7 at
      // capacity 5.
      const std::size_t from = static_cast<std::size_t>(a) * capacity + b;
      const std::size_t to = static_cast<std::size_t>(a) * next + b;
      if (!known[from]) continue;
      v[to] = values[from];
      k[to] = 1;
    }
  }
  values = std::move(v);
  known = std::move(k);
  capacity = next;
}

void kernel_memo::swap(int i, int j) {
  const int n = static_cast<int>(position_id.size());
  const bool has_i = i >= 0 && i < n, has_j = j >= 0 && j < n;
  if (has_i && has_j) {
    std::swap(position_id[i], position_id[j]);
  } else if (has_i || has_j) {
    // The example coming in from outside the bound positions has no known id, so the position
    // loses its own; the test keeps it from being counted twice.
    int& id = position_id[has_i ? i : j];
    if (id >= 0) ++unstored;
    id = -1;
  }
}

void kernel_memo::put(int i, int j, double value) {
  const int n = static_cast<int>(position_id.size());
  if (i < 0 || j < 0 || i >= n || j >= n) return;
  const int a = position_id[i], b = position_id[j];
  if (a < 0 || b < 0) return;
  const std::size_t ab = static_cast<std::size_t>(a) * capacity + b;
  const std::size_t ba = static_cast<std::size_t>(b) * capacity + a;
  // Filling both orders lets a lookup use either one.
  values[ab] = values[ba] = value;
  known[ab] = known[ba] = 1;
}

void kernel_memo::put_with(int j, int id, double value) {
  if (j < 0 || j >= static_cast<int>(position_id.size()) || id < 0) return;
  const int a = position_id[j];
  if (a < 0) return;
  const std::size_t ab = static_cast<std::size_t>(a) * capacity + id;
  const std::size_t ba = static_cast<std::size_t>(id) * capacity + a;
  values[ab] = values[ba] = value;
  known[ab] = known[ba] = 1;
}

}  // namespace marlin
