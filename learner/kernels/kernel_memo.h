#ifndef MARLIN_KERNELS_KERNEL_MEMO_H
#define MARLIN_KERNELS_KERNEL_MEMO_H

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "examples/example_set.h"
#include "kernels/value_key.h"

namespace marlin {

// Kernel values of one kernel object kept across the sets it is bound to:
// cross-validation folds and the steps of a search for C train on copies
// of the same examples again and again, and a value depends only on the
// two attribute vectors. Examples are identified by their contents (every
// index and every value bit), so a value is only served for the same two
// vectors it was computed for; a binding under another key (the kernel's
// parameters changed) empties the memo.
//
// Contents are read when a set is bound (init), so, as for the row cache,
// a bound set must not change its attribute values until the next init.
//
// Only for kernels whose calc(x, y) and calc(y, x) are the same double, so
// one entry serves both orders; kernel_cache decides.
class kernel_memo {
 public:
  // Binds the positions of set (n examples) to contents; `byte_limit`
  // bounds the table of values.
  void bind(const example_set& set, int n, std::int64_t byte_limit, const value_key& key);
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
  // Whether the values stored are those of the key.
  bool same_key(const value_key& key) const { return bound_once && key == bound_key; }

 private:
  int id_of(const svm_example& e);
  void grow(int wanted);

  value_key bound_key;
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

}  // namespace marlin

#endif
