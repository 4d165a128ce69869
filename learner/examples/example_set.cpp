/*
 * Stores the examples of a set in numbered slots and keeps the derived data in step. Each slot
 * pairs a record with the owner of its attribute array, and the two must move together.
 * put_example and put_example_sparse prepare a slot with ensure_slot, fill a new array and finish
 * in store_target. Cached targets and multipliers are built on first request; later changes update
 * them or, when the number of slots changes, discard them.
 */
#include "examples/example_set.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "common/exceptions.h"
#include "common/random.h"

namespace marlin {

example_set::example_set() = default;

example_set::~example_set() = default;

double* example_set::get_ys() {
  if (y_cache_.empty()) {
    // At least one entry is made, because an empty vector stands for a cache not yet built. The
    // returned pointer lasts until the cache is dropped, as resize and clear do.
    y_cache_.resize(capacity_ > 0 ? capacity_ : 1);
    for (int i = 0; i < capacity_; ++i) y_cache_[i] = records_[i].y;
  }
  return y_cache_.data();
}

double* example_set::get_alphas() {
  if (alpha_cache_.empty()) {
    alpha_cache_.resize(capacity_ > 0 ? capacity_ : 1);
    for (int i = 0; i < capacity_; ++i) alpha_cache_[i] = records_[i].alpha;
  }
  return alpha_cache_.data();
}

int example_set::count_pos() const {
  int n = 0;
  for (int i = 0; i < capacity_; ++i) n += records_[i].y > 0 ? 1 : 0;
  return n;
}

int example_set::count_neg() const {
  int n = 0;
  for (int i = 0; i < capacity_; ++i) n += records_[i].y < 0 ? 1 : 0;
  return n;
}

void example_set::set_y(int i, double y) {
  records_[i].y = y;
  if (!y_cache_.empty()) y_cache_[i] = y;
  note_target(y);
}

void example_set::set_alpha(int i, double a) {
  records_[i].alpha = a;
  if (!alpha_cache_.empty()) alpha_cache_[i] = a;
}

// The whole name is kept; nothing in the program needs it cut.
void example_set::set_filename(const std::string& name) { filename_ = name; }

void example_set::set_dim(int d) {
  if (d < dim_) throw general_exception("ERROR: Trying to decrease dimension of examples");
  dim_ = d;
  drop_scaling();
}

void example_set::put_example(int i, const double* v) {
  int count = 0;
  for (int p = 0; p < dim_; ++p) count += v[p] != 0 ? 1 : 0;
  // Has to precede the reference below, since growing the record array can move it.
  ensure_slot(i);
  svm_example& r = records_[i];
  r.att = new_attributes(i, count);
  r.length = count;
  int k = 0;
  for (int p = 0; p < dim_; ++p) {
    if (v[p] != 0) r.att[k++] = svm_attribute{v[p], p};
  }
  store_target(i, v[dim_], v[static_cast<std::size_t>(dim_) + 1]);
}

void example_set::put_example_sparse(int i, int length, const svm_attribute* atts, double y,
                                     double alpha) {
  if (length < 0) length = 0;
  // Frees the array of an example already in slot i, so atts must not point into that array.
  ensure_slot(i);
  svm_example& r = records_[i];
  r.att = new_attributes(i, length);
  r.length = length;
  std::copy(atts, atts + length, r.att);
  store_target(i, y, alpha);
}

void example_set::set_group(int i, double g) {
  records_[i].group = g;
  has_groups_ = true;
}

void example_set::store_target(int i, double y, double alpha) {
  // Back to not a number, so a reused slot does not keep the old group. A group must therefore be
  // set after the example is put.
  records_[i].group = svm_example{}.group;
  records_[i].y = y;
  records_[i].alpha = alpha;
  if (!alpha_cache_.empty()) alpha_cache_[i] = alpha;
  if (!y_cache_.empty()) y_cache_[i] = y;
  note_target(y);
}

// Even an empty array is a distinct non-null pointer: it marks the slot as
// holding an example and identifies that example.
svm_attribute* example_set::new_attributes(int i, int length) {
  attributes_[i] = std::make_unique_for_overwrite<svm_attribute[]>(length);
  return attributes_[i].get();
}

// Swaps record and owner together so that att still points into the array of its own slot. The
// caches are left to the caller.
void example_set::exchange(int i, int j) {
  std::swap(records_[i], records_[j]);
  std::swap(attributes_[i], attributes_[j]);
}

// Makes slot i available for a new example: grows the record array when
// needed and frees a previous occupant (which is replaced, size unchanged).
void example_set::ensure_slot(int i) {
  if (i >= capacity_) {
    // Filling one by one grows the capacity 0, 1, 3, 7, 15; a slot further out raises it to i + 1.
    long long grown = static_cast<long long>(capacity_) * 2 + 1;
    grown = std::max<long long>(grown, static_cast<long long>(i) + 1);
    resize(static_cast<int>(std::min<long long>(grown, INT_MAX)));
  }
  if (records_[i].att) {
    attributes_[i].reset();
    records_[i].att = nullptr;
    records_[i].length = 0;
  } else {
    ++size_;
  }
}

void example_set::note_target(double y) {
  // One target other than 1 or -1, not-a-number included, clears the flag, and later targets do
  // not set it again.
  if (!(y == 1 || y == -1)) is_pattern_ = 0;
}

void example_set::drop_caches() {
  alpha_cache_ = {};
  y_cache_ = {};
}

void example_set::drop_scaling() { scaling_ = nullptr; }

void example_set::refresh_caches() {
  for (int i = 0; i < capacity_; ++i) {
    if (!alpha_cache_.empty()) alpha_cache_[i] = records_[i].alpha;
    if (!y_cache_.empty()) y_cache_[i] = records_[i].y;
  }
}

void example_set::resize(int n) {
  if (n < 0) n = 0;
  if (n == capacity_) return;
  // Examples in the slots about to go are taken off size_ while their records still exist.
  for (int i = n; i < capacity_; ++i)
    if (records_[i].att) --size_;
  records_.resize(n);
  attributes_.resize(n);
  capacity_ = n;
  drop_caches();
}

void example_set::compress() {
  int front = 0;
  for (int i = 0; i < capacity_; ++i) {
    if (!records_[i].att) continue;
    if (i != front) {
      records_[front] = records_[i];
      // The vacated record must be blanked: resize takes each non-null att beyond the new end for
      // a lost example and would lower size_ wrongly. Slots A, empty, B, empty become A, B with
      // capacity 2 and size 2.
      records_[i] = svm_example{};
      attributes_[front] = std::move(attributes_[i]);
    }
    ++front;
  }
  if (front != capacity_) {
    resize(front);
  } else {
    refresh_caches();
  }
}

void example_set::swap(int i, int j) {
  exchange(i, j);
  if (!alpha_cache_.empty()) std::swap(alpha_cache_[i], alpha_cache_[j]);
  if (!y_cache_.empty()) std::swap(y_cache_[i], y_cache_[j]);
}

void example_set::permute() {
  for (int i = 0; i + 1 < capacity_; ++i) {
    // Kept in a long long because the product with i + 1 can exceed an int. For a draw below 32768
    // j lies in 0 .. i: with i = 3 and r = 16384 it is 16384 * 4 / 32768 = 2.
    long long r = marlin_random::next();
    int j = static_cast<int>(r * (i + 1) / 32768);
    exchange(i, j);
  }
  // The pair multipliers follow the order of the examples: a new order
  // leaves none to start from.
  for (saved_pair& pair : classes_.pairs) pair.alphas.clear();
  refresh_caches();
}

void example_set::clear_alphas() {
  for (int i = 0; i < capacity_; ++i) records_[i].alpha = 0;
  for (saved_pair& pair : classes_.pairs) pair.alphas.clear();
  refresh_caches();
}

void example_set::scale_alphas(double f) {
  for (int i = 0; i < capacity_; ++i) records_[i].alpha *= f;
  for (saved_pair& pair : classes_.pairs)
    for (double& a : pair.alphas) a *= f;
  refresh_caches();
}

// Leaves the file name and the text format in place, so the emptied set can be read into again
// with the same layout.
void example_set::clear() {
  records_ = {};
  attributes_ = decltype(attributes_)();
  drop_caches();
  drop_scaling();
  size_ = 0;
  capacity_ = 0;
  dim_ = 0;
  b_ = 0;
  has_y_ = 0;
  has_alphas_ = 0;
  has_groups_ = false;
  classes_ = {};
  probability_.clear();
}

}  // namespace marlin
