#ifndef MARLIN_COMMON_ORDERED_SCHEDULER_H
#define MARLIN_COMMON_ORDERED_SCHEDULER_H

#include <cstdint>
#include <functional>
#include <vector>

namespace marlin {

class thread_pool;

// What a unit starts from that the units before it may change: the values
// they hand on (costs, say), compared to the bit, and the state of the
// random sequence.
struct unit_state {
  std::vector<double> carried;
  std::uint32_t random = 0;

  // To the bit: a value derived once must be the very double.
  bool operator==(const unit_state& other) const;
};

// Runs units 0 .. n - 1 of a run side by side so that they leave what they
// leave run one after the other. A unit's start is only guessed when it
// runs: the first open unit starts where the settled ones leave, a later
// one where the unit before it ended, or, where that one started
// elsewhere, as many draws further on as it made. Each unit prints into a
// buffer of its own, holds back its result files and draws from a
// sequence of its own. Units are settled in unit order, and a unit whose
// guess proves wrong runs again; a settled unit prints its lines, puts
// its files under their names and hands on its state.
class ordered_scheduler {
 public:
  // Runs unit `unit` on slot `slot` (one slot per task, never two units at
  // once) from `carried`, which it leaves as the unit ends.
  using unit_body = std::function<void(int unit, int slot, std::vector<double>& carried)>;
  // Takes a unit as settled: its lines are printed; `end` is what it hands
  // on, `unwritten` the number of its files that could not be written.
  using unit_settle = std::function<void(int unit, const unit_state& end, int unwritten)>;

  // Runs `units` units from `start` on `slots` tasks of the pool. Leaves
  // the program-wide random sequence where the last unit leaves it and
  // returns that unit's end. A unit that failed ends the call with its
  // error once it is settled.
  unit_state run(thread_pool& pool, int slots, int units, const unit_state& start,
                 const unit_body& body, const unit_settle& settle);

 private:
  // How often each unit drew the last time: the first guess for the next
  // call (a search for C runs one cross-validation per candidate, and a
  // machine that draws tends to draw as often again).
  std::vector<std::uint64_t> draws_before_;
};

}  // namespace marlin

#endif
