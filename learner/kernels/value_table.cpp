/*
 * Computes the full n by n matrix of kernel values for a set and finds an example's place in it by
 * contents. The constructor copies and hashes the examples; fill then computes the rows in blocks
 * that threads draw from a shared counter. Lookups compare against the copies, not the set.
 */
#include "kernels/value_table.h"

#include <algorithm>
#include <cstring>

#include "common/thread_pool.h"
#include "kernels/bound_examples.h"
#include "kernels/kernel.h"

namespace marlin {

namespace {

// Rows a block of the filling computes.
constexpr int rows_a_block = 32;

}  // namespace

// The block count rounds up: 33 examples give 2 blocks, the second with one row. The set is kept
// by pointer, so it must outlive the filling.
value_table::value_table(const kernel& k, example_set& set)
    : n(set.size()),
      values(new double[static_cast<std::size_t>(bytes_for(set.size()) / 8)]),
      formula(k.clone()),
      examples(&set),
      blocks((set.size() + rows_a_block - 1) / rows_a_block) {
  formula->set_dimension(set.dim());
  for (int a = 0; a < n; ++a) {
    const svm_example x = set.get_example(a);
    contents.emplace_back(x.att, x.att + x.length);
    // Duplicates join one list in ascending order, so place_of returns the lowest place.
    places[contents_hash(x)].push_back(a);
  }
}

void value_table::fill_block(int block, kernel& own, bound_examples& on) {
  // The rows of the kernel itself, so that every value is the double a
  // training on the set would compute.
  for (int a = block * rows_a_block; a < std::min(n, (block + 1) * rows_a_block); ++a)
    own.compute_row(on, a, n, values.get() + static_cast<std::size_t>(a) * n);
}

// Each thread works with its own kernel clone and binding, and returns only when the whole table
// is filled.
void value_table::fill_together() {
  const std::unique_ptr<kernel> own = formula->clone();
  bound_examples on;
  on.bind(examples, *own);
  int done = 0;
  for (int b = next_block++; b < blocks; b = next_block++) {
    fill_block(b, *own, on);
    ++done;
  }
  // A thread gets here once every block has been claimed by a running thread, so the wait does not
  // depend on tasks still queued.
  std::unique_lock<std::mutex> hold(filling);
  filled_blocks += done;
  if (filled_blocks == blocks)
    all_filled.notify_all();
  else
    all_filled.wait(hold, [this] { return filled_blocks == blocks; });
}

void value_table::fill(thread_pool* pool) {
  if (pool && pool->size() > 1 && formula->rows_in_parallel())
    pool->run(pool->size(), [this](int) { fill_together(); });
  else
    fill_together();
}

// Hashes the bits of the values, in line with same_contents: 0.0 and -0.0 count as different.
std::uint64_t value_table::contents_hash(const svm_example& x) {
  std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(x.length);
  for (int k = 0; k < x.length; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, &x.att[k].value, sizeof bits);
    h = (h ^ bits ^ (static_cast<std::uint64_t>(x.att[k].index) << 32)) * 1099511628211ull;
  }
  return h;
}

bool value_table::same_contents(int place, const svm_example& x) const {
  const std::vector<svm_attribute>& c = contents[static_cast<std::size_t>(place)];
  if (static_cast<int>(c.size()) != x.length) return false;
  for (int k = 0; k < x.length; ++k)
    if (c[k].index != x.att[k].index ||
        std::memcmp(&c[k].value, &x.att[k].value, sizeof(double)) != 0)
      return false;
  return true;
}

int value_table::place_of(const svm_example& x) const {
  const auto found = places.find(contents_hash(x));
  if (found == places.end()) return -1;
  // Different contents can share a hash, so each candidate is compared in full.
  for (const int place : found->second)
    if (same_contents(place, x)) return place;
  return -1;
}

}  // namespace marlin
