#ifndef MARLIN_KERNELS_ROW_CACHE_H
#define MARLIN_KERNELS_ROW_CACHE_H

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "kernels/page_block.h"

namespace marlin {

class thread_pool;

// The row slots of a kernel_cache: rows K(i, 0 .. filled-1), at most one per
// example, replaced least recently used first.
//
// Every buffer has room for the whole bound set (full_size values), also
// while shrinking leaves fewer examples active (examples_size): a row keeps
// its columns of inactive examples, which the reactivation needs again, and
// a row computed while shrunk grows to full length in place. A row is ready
// when its first examples_size columns are filled.
//
// Contract: slots are kept sorted by `index`; a slot is valid when its stamp
// is > 0, and then holds a buffer, an index below full_size and 0 <= filled
// <= full_size; a slot that never held a row has index full_size, and so
// does the extra last index entry. One row costs 8 * full_size + 12 bytes
// (values, pointer, stamp and index entry), so the slot count is
// min(full_size, budget / that). A pointer to a row stays valid until the
// next claim, swap or clear, or a growth of full_size.
class row_cache {
 public:
  // Drops every row and frees the slots; the budget stays.
  void clear();
  void set_budget(std::int64_t bytes) { budget = bytes; }
  // n examples active from now on (see the .cpp for shrinking and growing).
  void set_examples_size(int n);
  // The valid row of example i, stamped as used, with its filled count, or
  // null. The caller fills a short row up with `extend`.
  double* hit(int i, int* filled);
  // Makes room for the row of example i, not yet valid, and returns its
  // buffer; the caller fills examples_size values and calls commit before
  // any other call.
  double* claim(int i);
  void commit();
  // The valid row of example i now holds its first `filled` columns.
  void extend(int i, int filled);
  // Keeps every valid row right after the examples i and j were exchanged.
  void swap(int i, int j);
  // The same for count exchanges in their order, each row walked once; the
  // rows in blocks side by side with a pool of threads.
  void swap_all(const std::pair<int, int>* pairs, int count, thread_pool* pool = nullptr);
  // The valid row of example i without stamping it, with its filled count,
  // or null.
  double* peek(int i, int* filled);
  const double* peek(int i, int* filled) const;
  // Whether example i has a ready row.
  bool is_cached(int i) const;
  // First slot whose index entry is not below i (0 .. rows_count).
  int lookup(int i) const;
  // Self-check reported on standard output; true when nothing was wrong.
  bool check_cache();
  // Slots that the budget affords for rows of n values, at most n.
  int slots_for(int n) const;

  int get_counter() const { return counter; }
  int get_rows_count() const { return rows_count; }
  std::int64_t get_budget() const { return budget; }
  int get_examples_size() const { return examples_size; }
  int get_full_size() const { return full_size; }
  // Slot contents (slot < rows_count; index also accepts slot == rows_count).
  int slot_index(int slot) const { return index[slot]; }
  int slot_last_used(int slot) const { return last_used[slot]; }
  int slot_filled(int slot) const { return filled[slot]; }
  const double* slot_row(int slot) const { return rows[slot]; }

 private:
  // Tests reach the slots through this to stage faults.
  friend struct row_cache_probe;

  void allocate_slots(int r, int n);
  int valid_slot(int i) const;
  void swap_slots(int i, int j);
  int choose_victim(int s, int i) const;
  int next_stamp();
  void renumber_stamps();

  int counter = 0;        // the last stamp handed out
  int rows_count = 0;     // number of slots
  std::int64_t budget = 0;  // bytes; 64 bits so that 2048 MB and more fit
  int examples_size = 0;  // active examples
  int full_size = 0;      // room of every row
  std::vector<double*> rows;  // one buffer per slot, in `block` or `checked`
  page_block block;
  // Buffers given out later: by check_cache, or for a slot without one.
  std::vector<std::unique_ptr<double[]>> checked;
  std::vector<int> last_used;                   // stamps, 0: no valid row
  std::vector<int> index;                       // rows_count + 1 example numbers
  std::vector<int> filled;                      // valid columns 0 .. filled - 1
  int claimed = -1;                             // slot being filled, or -1
};

}  // namespace marlin

#endif
