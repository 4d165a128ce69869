#ifndef MARLIN_KERNELS_KERNEL_H
#define MARLIN_KERNELS_KERNEL_H

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "examples/example_set.h"

// Sum of x_k * y_k over the indices stored in both examples, in ascending
// index order.
double dot_product(const svm_example& x, const svm_example& y);
// Squared Euclidean distance sum_k (x_k - y_k)^2 over the indices stored in
// either example (a missing value is 0), in ascending index order.
double distance2(const svm_example& x, const svm_example& y);

// The abstract kernel. Every kernel type derives from it and inherits the
// row cache, which serves rows K(i, 0 .. examples_size-1) of the bound set.
//
// Cache contract: slots are kept sorted by `index`; at most one valid row
// per example; a slot is valid when its stamp is > 0. Rows are replaced
// least recently used first. A pointer returned by get_row stays valid only
// until the next get_row, set_examples_size, swap, init or clear.
class kernel_memo;

class kernel {
 public:
  kernel();
  kernel(const kernel&) = delete;
  kernel& operator=(const kernel&) = delete;

  // Reads the parameter lines that follow the "type" line.
  virtual void input(std::istream& in);
  // Writes the definition in the form that input reads back.
  virtual void output(std::ostream& out) const;
  virtual ~kernel();
  // Binds the kernel to `set` and sizes the cache from `kernel_cache_mb`.
  virtual void init(int kernel_cache_mb, example_set* set);
  // Keeps the cache right after the bound set exchanged examples i and j.
  virtual void swap(int i, int j);
  // K(x, y). The base kernel is the plain dot product.
  virtual double calc(const svm_example& x, const svm_example& y) const;
  // K(example i, example j) of the bound set; never taken from the cache.
  virtual double calculate_K(int i, int j) const;
  // row[j] = K(example i, example j) for j < examples_size.
  virtual void compute_row(int i, double* row) const;

  // Row i of the kernel matrix, from the cache or computed into it.
  const double* get_row(int i);
  // Tells the cache how many examples are active (rows are that long).
  void set_examples_size(int n);
  bool is_cached(int i) const;
  // Drops every row and frees all cache arrays.
  void clear();
  // First slot whose index entry is not below i (0 .. rows_count).
  int lookup(int i) const;
  // Self-check reported on standard output; true when nothing was wrong.
  bool check_cache();

  // Inspection.
  example_set* get_examples() const { return examples; }
  int get_dim() const { return dim; }
  // Composite kernels give a part the width of its attribute range.
  void set_dim(int d) { dim = d; }
  int get_counter() const { return counter; }
  int get_rows_count() const { return rows_count; }
  std::int64_t get_budget() const { return budget; }
  int get_examples_size() const { return examples_size; }
  // Slot contents, for tests and diagnostics (slot < rows_count; index
  // also accepts slot == rows_count).
  int slot_index(int slot) const { return index[slot]; }
  int slot_last_used(int slot) const { return last_used[slot]; }
  const double* slot_row(int slot) const { return rows[slot]; }

 protected:
  example_set* examples = nullptr;
  int dim = 0;

 private:
  // Tests reach the cache state through this to stage budgets and faults.
  friend struct kernel_cache_probe;
  friend kernel_memo* memo_of(const kernel& k, bool create);
  friend void drop_memo(const kernel& k);

  // Slots the byte budget affords for rows of n doubles, at most n.
  int slots_for(int n) const;
  void allocate_slots(int r, int n);
  void shrink_to(int n, int r);
  int choose_victim(int s, int i) const;
  int next_stamp();
  void renumber_stamps();

  int counter = 0;
  int rows_count = 0;
  // 64 bits so that budgets of 2048 MB and more keep their value.
  std::int64_t budget = 0;
  int examples_size = 0;
  double** rows = nullptr;
  int* last_used = nullptr;
  int* index = nullptr;
  // Kernel values kept across bindings (kernel_memo.h); only some types have one.
  mutable std::unique_ptr<kernel_memo> memo;
};

std::ostream& operator<<(std::ostream& out, const kernel& k);

#endif
