#ifndef MARLIN_DRIVER_GAMMA_TABLES_H
#define MARLIN_DRIVER_GAMMA_TABLES_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "kernels/value_table.h"

namespace marlin {

class example_set;
class kernel;
class thread_pool;
struct parameter_set;

// The value tables of the grid's gammas, one for each, made by the first
// unit of its gamma that asks, filled by all that ask while it is being
// filled, and dropped when the last one is done, so that the units side by
// side hold the tables of the gammas they work on.
class gamma_tables {
 public:
  // Whether the tables of `set` fit in the budget, for a kernel whose
  // values stand in for one another.
  static bool fit(const example_set& set, const parameter_set& p, const kernel& formula);
  // Tables for the examples of `set` when `wanted`, none otherwise.
  gamma_tables(const example_set& set, bool wanted, int n_gamma, int units_per_gamma)
      : table_bytes(value_table::bytes_for(set.size())),
        wanted(wanted),
        slots(static_cast<std::size_t>(n_gamma)) {
    for (slot& s : slots) s.units_left = units_per_gamma;
  }
  bool used() const { return wanted; }
  // The megabytes of "kernel_cache" a point keeps beside a table of its
  // gamma: what the table leaves of `budget_mb`, at least `least_mb`.
  int cache_beside(int budget_mb, int least_mb) const;

  // The table of gamma j for `formula` (which has that gamma), on `set`,
  // filled: on the pool, or together with the other units of gamma j.
  std::shared_ptr<const value_table> take(int j, const kernel& formula, example_set& set,
                                          thread_pool* pool);
  // A unit of gamma j is done with its table.
  void give_back(int j);

 private:
  struct slot {
    std::mutex making;
    std::shared_ptr<value_table> table;
    int units_left = 0;
  };
  std::int64_t table_bytes;
  bool wanted;
  std::vector<slot> slots;
};

// The set in the order the points' cross-validations deal it to folds
// (each draws from `start`): a table in that order gives a fold its rows in
// long runs, which read faster than places scattered over the table.
void in_fold_order(example_set& set, const parameter_set& p, std::uint32_t start);

}  // namespace marlin

#endif
