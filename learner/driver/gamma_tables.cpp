/*
 * Lets the units working on one gamma share a single table of kernel values, each gamma having its
 * own slot and lock. take makes the table if the slot has none and then fills it, and give_back
 * counts the units off, so each unit must call give_back once.
 */
#include "driver/gamma_tables.h"

#include <algorithm>

#include "common/random.h"
#include "driver/cross_validation.h"
#include "driver/fold_plan.h"
#include "kernels/kernel.h"
#include "parameters/parameter_set.h"

namespace marlin {

bool gamma_tables::fit(const example_set& set, const parameter_set& p, const kernel& formula) {
  // The cast comes before the shift because 2048 megabytes, counted in bytes, would overflow a
  // 32-bit int.
  return formula.has_symmetric_values() &&
         value_table::bytes_for(set.size()) <= static_cast<std::int64_t>(p.kernel_cache) << 20;
}

int gamma_tables::cache_beside(int budget_mb, int least_mb) const {
  return std::max<int>(least_mb, budget_mb - static_cast<int>(table_bytes >> 20));
}

std::shared_ptr<const value_table> gamma_tables::take(int j, const kernel& formula,
                                                      example_set& set, thread_pool* pool) {
  slot& s = slots[static_cast<std::size_t>(j)];
  std::shared_ptr<value_table> table;
  {
    const std::lock_guard<std::mutex> hold(s.making);
    if (!s.table) s.table = std::make_shared<value_table>(formula, set);
    table = s.table;
  }
  // Filling happens outside the lock so that other units can fetch the same table and join in.
  if (pool)
    table->fill(pool);
  else
    table->fill_together();
  return table;
}

void gamma_tables::give_back(int j) {
  slot& s = slots[static_cast<std::size_t>(j)];
  const std::lock_guard<std::mutex> hold(s.making);
  if (--s.units_left <= 0) s.table.reset();
}

void in_fold_order(example_set& set, const parameter_set& p, std::uint32_t start) {
  if (!cross_validation_problem(p, set).empty()) return;
  const marlin_random::own_sequence draws(start);
  plan_folds(set, p, effective_folds(p.cross_validation, fold_units(p, set)));
}

}  // namespace marlin
