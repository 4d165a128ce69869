#ifndef MARLIN_KERNELS_KERNEL_TABLE_H
#define MARLIN_KERNELS_KERNEL_TABLE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <unordered_map>

#include "kernels/kernel.h"
#include "kernels/kernel_holder.h"
#include "kernels/value_table.h"

namespace marlin {

// A kernel whose values come from a value_table of its formula (one with
// symmetric values): K(x, y) is the formula's, to the bit, wherever it
// comes from. Rows of the bound set and rows against it are read from the
// table, the place of each example of the bound set found once, when the
// set is bound, and known after by where its attributes lie; another vector
// is looked up by its contents, and one the table does not hold gets the
// formula's values. Single values are the formula's own.
class kernel_table final : public cloneable_kernel<kernel_table> {
 public:
  kernel_table(const kernel& formula, std::shared_ptr<const value_table> table);

  void input(std::istream& in) override { formula->input(in); }
  void output(std::ostream& out) const override { formula->output(out); }
  double calc(const svm_example& x, const svm_example& y) const override {
    return formula->calc(x, y);
  }
  void compute_row(const bound_examples& on, int i, int n, double* row) const override;
  void calc_many(const svm_example& x, const example_set& set, const int* js, int count,
                 double* out, dense_rows& dense) const override;
  void calc_rows(const svm_example* xs, int nx, const example_set& set, const int* js, int count,
                 const int* first, double* const* outs, dense_rows& dense) const override;
  // Its look-ups learn where the bound set's examples have moved to.
  bool rows_in_parallel() const override { return false; }
  // The formula's values stand in for one another; none is kept across
  // bindings, as the table holds them all.
  bool has_symmetric_values() const override { return true; }
  std::optional<value_key> kept_values_key() const override { return std::nullopt; }
  void set_dimension(int d) override {
    kernel::set_dimension(d);
    formula->set_dimension(d);
  }
  // The place of every example of the set in the table (-1: none); the
  // places of the set's examples are known from then on.
  std::vector<double> per_example(const example_set& set) const override;

 private:
  // The place of x in the table, -1 when it has none.
  int place_of(const svm_example& x) const;
  // The place of example j of set, -1 when it has none.
  int place_at(const example_set& set, int j) const;
  // places[m] = the place of example js[m] of set, false when one has none.
  bool places_of(const example_set& set, const int* js, int count, std::vector<int>& places) const;

  kernel_holder formula;
  std::shared_ptr<const value_table> table;
  // The places of the examples of the set bound last, by the address of
  // their attributes (which move with an example when the set exchanges
  // it), as the store itself knows that set: it must not change until the
  // next binding. An address maps to a slot of `by_address` when the
  // attributes lie close together (a compressed set), else through
  // `far_places`.
  mutable std::uintptr_t lowest = 0;
  mutable std::vector<int> by_address;  // place + 1, 0: none
  mutable std::vector<int> lengths;     // by place: the length of the example bound there
  mutable std::unordered_map<const svm_attribute*, int> far_places;
  // The bound set's examples by position, as they were when last looked up
  // there (exchanges move them).
  struct position {
    const svm_attribute* att;
    int length;
    int place;
  };
  mutable const example_set* bound_set = nullptr;
  mutable std::vector<position> positions;
};

}  // namespace marlin

#endif
