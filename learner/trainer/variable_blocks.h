#ifndef MARLIN_TRAINER_VARIABLE_BLOCKS_H
#define MARLIN_TRAINER_VARIABLE_BLOCKS_H

#include <algorithm>

#include "common/thread_pool.h"

namespace marlin {

// A pass over the variables 0 .. n - 1 cut into consecutive blocks for the
// run's threads. Block b covers [from(b), until(b)), the blocks in index
// order, so a result merged block after block sees the entries in the
// order one thread sees them. Too few entries for the blocks to gain make
// one block, run on the calling thread.
class variable_blocks {
 public:
  // Blocks at most: per-block results live in arrays of this size on the
  // stack, so a pass allocates nothing.
  static constexpr int most = 64;

  // Blocks of at least min_entries entries each, no more than two per
  // thread (a thread the machine holds back leaves its second block to
  // another).
  variable_blocks(thread_pool* pool, int n, int min_entries) : pool(pool), n(n) {
    int b = 1;
    if (pool && pool->size() > 1 && min_entries > 0)
      b = std::min({n / min_entries, 2 * pool->size(), most});
    blocks = std::max(b, 1);
  }

  int count() const { return blocks; }
  int from(int b) const { return static_cast<int>(static_cast<long long>(n) * b / blocks); }
  int until(int b) const { return from(b + 1); }

  // f(b, from(b), until(b)) for every block, side by side; returns when all
  // are done.
  template <class F>
  void run(F&& f) const {
    if (blocks == 1) {
      f(0, 0, n);
      return;
    }
    pool->run(blocks, [&](int b) { f(b, from(b), until(b)); });
  }

 private:
  thread_pool* pool;
  int n;
  int blocks = 1;
};

}  // namespace marlin

#endif
