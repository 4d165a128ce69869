#ifndef MARLIN_KERNELS_KERNEL_MEMO_H
#define MARLIN_KERNELS_KERNEL_MEMO_H

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "examples/example_set.h"

class kernel;

// The parameters a kernel's values depend on (unused entries 0), compared
// bit for bit.
using memo_signature_t = std::array<double, 2>;

// Kernel values of one kernel object kept across the sets it is bound to:
// cross-validation folds and the steps of a search for C train on copies
// of the same examples again and again, and a value depends only on the
// two attribute vectors. Examples are identified by their contents (every
// index and every value bit), so a value is only served for the same two
// vectors it was computed for; any change of the kernel's parameters
// empties the memo.
//
// Contents are read when a set is bound (init), so, as for the row cache,
// a bound set must not change its attribute values until the next init.
//
// Only for the elementary kernels whose calc(x, y) and calc(y, x) are the
// same double (see kernel.cpp), so one entry serves both orders.
class kernel_memo {
 public:
  // Binds the positions of set (n examples) to contents; `byte_limit`
  // bounds the table of values.
  void bind(const example_set& set, int n, std::int64_t byte_limit, const memo_signature_t& s);
  void swap(int i, int j);
  int bound_count() const { return static_cast<int>(position_id.size()); }
  // Whether every example of the bound set has an id, so that every value
  // computed for the set is kept.
  bool covers_all() const { return unstored == 0; }
  // K(example i, example j) of the bound set when known.
  bool get(int i, int j, double* value) const {
    if (i < 0 || j < 0 || i >= static_cast<int>(position_id.size()) ||
        j >= static_cast<int>(position_id.size()))
      return false;
    const int a = position_id[i], b = position_id[j];
    if (a < 0 || b < 0) return false;
    const std::size_t at = static_cast<std::size_t>(a) * capacity + b;
    if (!known[at]) return false;
    *value = values[at];
    return true;
  }
  void put(int i, int j, double value);
  // For a whole row: the stored values and flags of example i by memo id,
  // and the ids of the bound positions (-1: not stored). False when i has
  // no id.
  bool row_view(int i, const double** row_values, const unsigned char** row_known,
                const int** ids) const {
    if (i < 0 || i >= static_cast<int>(position_id.size()) || position_id[i] < 0) return false;
    const std::size_t at = static_cast<std::size_t>(position_id[i]) * capacity;
    *row_values = values.get() + at;
    *row_known = known.data() + at;
    *ids = position_id.data();
    return true;
  }
  // The same for example j of the bound set and any vector x, identified
  // (and added when there is room) by its contents: id_for(x) first.
  int id_for(const svm_example& x) { return id_of(x); }
  bool get_with(int j, int id, double* value) const {
    if (j < 0 || j >= static_cast<int>(position_id.size()) || id < 0) return false;
    const int a = position_id[j];
    if (a < 0) return false;
    const std::size_t at = static_cast<std::size_t>(a) * capacity + id;
    if (!known[at]) return false;
    *value = values[at];
    return true;
  }
  void put_with(int j, int id, double value);
  // Whether the parameters are still those of the stored values.
  bool same_signature(const memo_signature_t& s) const;

 private:
  int id_of(const svm_example& e);
  void grow(int wanted);

  memo_signature_t signature{};
  bool bound_once = false;
  // Contents of every identified example, for exact comparison.
  std::vector<std::vector<svm_attribute>> contents;
  std::unordered_map<std::uint64_t, std::vector<int>> buckets;  // ids by hash
  std::vector<int> position_id;                                 // -1: not stored
  int unstored = 0;                                             // positions with id -1
  int limit = 0;                                                // most ids the byte limit allows
  int capacity = 0;                                             // ids the table has room for
  // capacity x capacity; an entry is only read once its flag is set, so
  // the table is left uninitialised.
  std::unique_ptr<double[]> values;
  std::vector<unsigned char> known;
};

// The memo of kernel k, or null when k's type does not qualify; `create`
// makes one if none exists yet.
kernel_memo* memo_of(const kernel& k, bool create);
// k's memo when its values are still those of k's parameters, else null.
kernel_memo* usable_memo(const kernel& k);
// Drops k's memo (the kernel is going away).
void drop_memo(const kernel& k);
// The parameters that k's values depend on.
memo_signature_t memo_signature(const kernel& k);

#endif
