/*
 * Tests the cache of kernel rows that a bound kernel keeps for its example set. A fixed number of
 * slots, set by a byte budget, is kept sorted by example index; each has a buffer, a last-used
 * stamp and a count of filled columns. A request for a row stamps its slot on a hit, and on a miss
 * computes the row into the buffer of the least recently used slot. Exchanges must be made in the
 * set and in the kernel alike, or cached rows no longer match their examples. The tests compare
 * slots, stamps, buffers and values with states worked out by hand or computed afresh.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/kernel_dot.h"

namespace marlin {

using namespace kernel_testing;

// Reaches the private slot state to stage budgets and corrupt entries.
struct row_cache_probe {
  static row_cache& rows_of(bound_kernel& k) { return k.cache().rows; }
  // Changing the budget does not rebuild the slots. The tests call clear() and then
  // set_examples_size() to get the slot count that the new budget affords.
  static void set_budget(bound_kernel& k, std::int64_t bytes) { rows_of(k).set_budget(bytes); }
  // The slot may also be the one just past the last, whose index marks the end and normally equals
  // the full number of examples.
  static void set_index(bound_kernel& k, int slot, int value) { rows_of(k).index[slot] = value; }
  static void set_last_used(bound_kernel& k, int slot, int value) {
    rows_of(k).last_used[slot] = value;
  }
  static void set_counter(bound_kernel& k, int value) { rows_of(k).counter = value; }
  static void set_filled(bound_kernel& k, int slot, int value) { rows_of(k).filled[slot] = value; }
  static void drop_buffer(bound_kernel& k, int slot) { rows_of(k).rows[slot] = nullptr; }
};

namespace {

// The base kernel (dot product) counting how often a row is computed; its
// copies share the count.
struct counting_kernel : cloneable_kernel<counting_kernel> {
  // Binding copies the kernel. A plain int would be copied with it, and the test would read a
  // count that no longer changes.
  std::shared_ptr<int> rows = std::make_shared<int>(0);
  void compute_row(const bound_examples& on, int i, int n, double* row) const override {
    // Counts calls, not columns. The const method can do this because only the pointer is a
    // member; the int it points to is not const.
    ++*rows;
    kernel::compute_row(on, i, n, row);
  }
};

// A bound kernel over a counting kernel, with the count of its copy.
class counted_kernel : public bound_kernel {
 public:
  // Delegating gives one counting kernel a name, so that the base and the member below are built
  // from the same object.
  counted_kernel() : counted_kernel(counting_kernel()) {}
  int rows_computed() const { return *rows; }

 private:
  // The base binds its own copy of k while the member takes over the shared count. The count
  // therefore outlives the temporary kernel passed in.
  explicit counted_kernel(const counting_kernel& k) : bound_kernel(k), rows(k.rows) {}
  std::shared_ptr<int> rows;
};

// Example i has a row of kernel values that no other example shares.
std::unique_ptr<example_set> numbered_set(int n) {
  std::vector<sparse> rows;
  rows.reserve(n);
  // The kernel value of i and j is (1 + i/1000) * (1 + j/1000) + 1, for example 1.003 * 1.008 + 1
  // = 2.011024 for 3 and 8. A row put in the wrong slot or a column left unexchanged therefore
  // shows up as a wrong number.
  for (int i = 0; i < n; ++i) rows.push_back({{0, 1.0 + i * 1e-3}, {1, 1.0}});
  return make_sparse_set(rows, 2);
}

// Slots that 1 MB affords for this many examples: 2^20 / (8n + 12).
const int four_slot_examples = 32766;

// Empty slots appear as the number of examples, and the end marker past the last slot is left out.
std::vector<int> slot_indices(const bound_kernel& k) {
  std::vector<int> out;
  for (int s = 0; s < k.cache().slots().get_rows_count(); ++s) out.push_back(k.cache().slots().slot_index(s));
  return out;
}

// Every valid slot holds the true kernel values of its example in its
// filled columns.
void expect_valid_rows_correct(const bound_kernel& k, const example_set& set,
                               const std::string& where) {
  for (int s = 0; s < k.cache().slots().get_rows_count(); ++s) {
    // Stamp 0 marks a slot that is empty or was invalidated. Its buffer may hold old values, so it
    // is not compared.
    if (k.cache().slots().slot_last_used(s) == 0) continue;
    const int i = k.cache().slots().slot_index(s);
    ASSERT_LT(i, set.size()) << where << ": slot " << s;
    // The limit is the size of the whole set, not the active count, because rows filled before
    // shrinking keep their extra columns.
    ASSERT_LE(k.cache().slots().slot_filled(s), set.size()) << where << ": slot " << s;
    const svm_example x = set.get_example(i);
    for (int j = 0; j < k.cache().slots().slot_filled(s); ++j) {
      // Compared with the plain dot product, so this helper only suits bound kernels whose values
      // are dot products.
      ASSERT_EQ(k.cache().slots().slot_row(s)[j], dot_product(x, set.get_example(j)))
          << where << ": slot " << s << " example " << i << " column " << j;
    }
  }
}

// The self check prints a report. The capture keeps it out of the test output when only the
// verdict matters.
bool quiet_check(bound_kernel& k) {
  console_capture capture;
  return k.cache().check_cache();
}

TEST(KernelCache, SlotCountFollowsTheCostModel) {
  struct fixture {
    int n;
    int megabytes;
  };
  const std::vector<fixture> cases = {
      {10, 0},        {10, 1},        {1000, 0},       {1000, 1}, {100000, 2}, {100000, 64},
      {100000, 2048}, {100000, 4096}, {40000, 100000}, {0, 5},    {1, 0},
  };
  for (const auto& c : cases) {
    auto set = make_sparse_set(std::vector<sparse>(c.n), 1);
    bound_kernel k{kernel()};
    k.init(c.megabytes, set.get());
    // One slot costs 8 bytes per column plus 12 bytes of bookkeeping: 8012 bytes for 1000
    // examples.
    const std::int64_t one_row = 8 * static_cast<std::int64_t>(c.n) + 12;
    // The product needs 64 bits: 4096 megabytes are 2^32 bytes.
    std::int64_t budget = static_cast<std::int64_t>(c.megabytes) * 1048576;
    // A budget too small for one row is raised to exactly one row, so a set that is not empty
    // always gets a slot.
    if (budget < one_row) budget = one_row;
    // More slots than examples would be useless. For 100000 examples and 2 MB, 2097152 / 800012
    // gives 2 slots; for 10 examples and 1 MB the cap of 10 applies.
    const std::int64_t slots = std::min<std::int64_t>(c.n, budget / one_row);
    EXPECT_EQ(k.cache().slots().get_budget(), budget) << c.n << " " << c.megabytes;
    EXPECT_EQ(k.cache().slots().get_rows_count(), slots) << c.n << " " << c.megabytes;
    EXPECT_EQ(k.cache().slots().get_examples_size(), c.n);
    EXPECT_EQ(k.cache().slots().get_counter(), 0);
    // Without slots there are no arrays at all; every slot has its buffer
    // from the start, so that no training step allocates.
    for (int s = 0; k.cache().slots().get_rows_count() > 0 && s <= k.cache().slots().get_rows_count(); ++s) {
      ASSERT_EQ(k.cache().slots().slot_index(s), c.n);
      if (s < k.cache().slots().get_rows_count()) {
        ASSERT_EQ(k.cache().slots().slot_last_used(s), 0);
        ASSERT_NE(k.cache().slots().slot_row(s), nullptr);
      }
    }
  }
}

// 4096 MB is 2^32 bytes, which would become 0 if the budget were cut to 32 bits. The slot count
// alone would not show it clearly, as it is capped at 3.
TEST(KernelCache, LargeBudgetsKeepTheirByteCount) {
  auto set = numbered_set(3);
  bound_kernel k{kernel()};
  k.init(4096, set.get());
  EXPECT_EQ(k.cache().slots().get_budget(), std::int64_t{4096} << 20);
  EXPECT_EQ(k.cache().slots().get_rows_count(), 3);
}

TEST(KernelCache, ZeroMegabytesHoldsOneRowThatIsRecomputedOnEveryChange) {
  auto set = numbered_set(6);
  counted_kernel k;
  k.init(0, set.get());
  ASSERT_EQ(k.cache().slots().get_rows_count(), 1);
  const double* first = k.cache().get_row(2);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(k.cache().get_row(4), first);
    EXPECT_EQ(k.cache().get_row(2), first);
  }
  // One computation for the first request and two in each of three rounds: with one slot, 2 and 4
  // evict each other every time.
  EXPECT_EQ(k.rows_computed(), 7);
  EXPECT_TRUE(k.cache().is_cached(2));
  EXPECT_FALSE(k.cache().is_cached(4));
  expect_valid_rows_correct(k, *set, "one slot");
}

// A row of 25 values costs 212 bytes, so 1 MB has room for all of them and each row is computed
// only once.
TEST(KernelCache, WholeMatrixIsNeverEvicted) {
  const int n = 25;
  auto set = numbered_set(n);
  counted_kernel k;
  k.init(1, set.get());
  ASSERT_EQ(k.cache().slots().get_rows_count(), n);
  std::mt19937 pick(7);
  std::vector<const double*> seen(n, nullptr);
  for (int step = 0; step < 400; ++step) {
    const int i = static_cast<int>(pick() % n);
    const double* row = k.cache().get_row(i);
    if (seen[i]) {
      // Inserting a row shifts slots to keep them sorted, but the buffers themselves stay put, so
      // a pointer handed out earlier still leads to the same row.
      EXPECT_EQ(row, seen[i]);
    }
    seen[i] = row;
    for (int j = 0; j < n; ++j) ASSERT_EQ(row[j], k.calculate_K(i, j));
  }
  EXPECT_EQ(k.rows_computed(), n);
  // The slots end up in index order although the requests came in random order.
  EXPECT_EQ(slot_indices(k), [&] {
    std::vector<int> all(n);
    for (int i = 0; i < n; ++i) all[i] = i;
    return all;
  }());
}

TEST(KernelCache, RepeatedRequestIsAHitThatOnlyStampsTheSlot) {
  auto set = numbered_set(5);
  counted_kernel k;
  k.init(0, set.get());
  const double* a = k.cache().get_row(3);
  const double* b = k.cache().get_row(3);
  EXPECT_EQ(a, b);
  EXPECT_EQ(k.rows_computed(), 1);
  // The miss took stamp 1 and the hit stamp 2. The counter advances on every request, not only
  // when a row is computed.
  EXPECT_EQ(k.cache().slots().get_counter(), 2);
  EXPECT_EQ(k.cache().slots().slot_last_used(0), 2);
}

// Slot order, victim choice and buffer reuse on a four-slot cache, worked
// out by hand.
TEST(KernelCache, MissesEvictTheLeastRecentlyUsedAndKeepSlotsSorted) {
  // A row costs 8 * 32766 + 12 = 262140 bytes and four of them 1048560, just below the 1048576
  // bytes of 1 MB.
  const int n = four_slot_examples;
  auto set = numbered_set(n);
  counted_kernel k;
  k.init(1, set.get());
  ASSERT_EQ(k.cache().slots().get_rows_count(), 4);

  // One request and the state expected after it. Stamps are listed by slot, so they move along
  // with their rows when slots shift.
  struct step {
    int request;
    std::vector<int> indices;
    std::vector<int> stamps;
    int reuses_buffer_of_step;  // -1: a fresh buffer or a hit
    bool hit;
  };
  // The last miss shows all the rules at once: 7 has the lowest stamp, 4, and leaves slot 1; 15
  // slides down from slot 2 with its stamp 5; 16 takes slot 2 with stamp 8 and the buffer that 7
  // had, which step 3 returned.
  const std::vector<step> steps = {
      {10, {10, n, n, n}, {1, 0, 0, 0}, -1, false},  {5, {5, 10, n, n}, {2, 1, 0, 0}, -1, false},
      {20, {5, 10, 20, n}, {2, 1, 3, 0}, -1, false}, {7, {5, 7, 10, 20}, {2, 4, 1, 3}, -1, false},
      {15, {5, 7, 15, 20}, {2, 4, 5, 3}, 0, false},   // evicts 10
      {1, {1, 7, 15, 20}, {6, 4, 5, 3}, 1, false},    // evicts 5
      {30, {1, 7, 15, 30}, {6, 4, 5, 7}, 2, false},   // evicts 20
      {16, {1, 15, 16, 30}, {6, 5, 8, 7}, 3, false},  // evicts 7
      {15, {1, 15, 16, 30}, {6, 9, 8, 7}, -1, true},
  };
  std::vector<const double*> returned;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const int before = k.rows_computed();
    const double* row = k.cache().get_row(steps[s].request);
    returned.push_back(row);
    EXPECT_EQ(slot_indices(k), steps[s].indices) << "step " << s;
    for (int slot = 0; slot < 4; ++slot)
      EXPECT_EQ(k.cache().slots().slot_last_used(slot), steps[s].stamps[slot]) << "step " << s;
    EXPECT_EQ(k.rows_computed() - before, steps[s].hit ? 0 : 1) << "step " << s;
    if (steps[s].reuses_buffer_of_step >= 0) {
      EXPECT_EQ(row, returned[steps[s].reuses_buffer_of_step]) << "step " << s;
    }
    EXPECT_EQ(k.cache().slots().slot_index(4), n);
    if (s == 0) {
      // The first miss took the last, empty slot and moved it to the front.
      EXPECT_EQ(k.cache().slots().slot_last_used(1), 0);
      EXPECT_EQ(k.cache().slots().slot_last_used(3), 0);
    }
  }
  expect_valid_rows_correct(k, *set, "after the trace");

  // Invalidate rows 1 and 16 through swaps with uncached examples: among
  // equal (zero) stamps the first slot is the victim.
  set->swap(1, 2);
  // Row 1 is cached and row 2 is not. The cached values now belong to the example at position 2,
  // so the slot is marked invalid but keeps its index, and the order of the slots is not
  // disturbed.
  k.swap(1, 2);
  set->swap(16, 40);
  k.swap(16, 40);
  EXPECT_EQ(slot_indices(k), (std::vector<int>{1, 15, 16, 30}));
  EXPECT_EQ(k.cache().slots().slot_last_used(0), 0);
  EXPECT_EQ(k.cache().slots().slot_last_used(2), 0);
  EXPECT_FALSE(k.cache().is_cached(1));
  EXPECT_FALSE(k.cache().is_cached(16));
  EXPECT_TRUE(k.cache().is_cached(15));
  k.cache().get_row(50);
  // Slots 0 and 2 both have stamp 0 and the first one is taken. The rows behind it move down and
  // 50 goes to the end.
  EXPECT_EQ(slot_indices(k), (std::vector<int>{15, 16, 30, 50}));
  EXPECT_EQ(k.cache().slots().slot_row(3), returned[5]);  // the buffer that held row 1

  // The invalidated row of 16 is recomputed into its own slot.
  const int before = k.rows_computed();
  // Step 7 put row 16 into this buffer. An invalid slot that still carries the requested index is
  // used again, with no eviction of another row.
  EXPECT_EQ(k.cache().get_row(16), returned[7]);
  EXPECT_EQ(k.rows_computed(), before + 1);
  EXPECT_EQ(slot_indices(k), (std::vector<int>{15, 16, 30, 50}));
  expect_valid_rows_correct(k, *set, "after the invalidations");
  EXPECT_TRUE(quiet_check(k));
}

TEST(KernelCache, SwapOfTwoCachedRowsExchangesThemAndTheirColumns) {
  const int n = 12;
  auto set = numbered_set(n);
  counted_kernel k;
  k.init(1, set.get());
  // The row is copied because the swap below changes the cached buffers. Whichever of the two
  // calls runs first computes the row; the other one is a hit on the same buffer.
  const std::vector<double> row3(k.cache().get_row(3), k.cache().get_row(3) + n);
  const std::vector<double> row8(k.cache().get_row(8), k.cache().get_row(8) + n);
  // Row 5 takes no part in the exchange, but its columns 3 and 8 must change places too. The check
  // of all valid rows at the end covers it.
  k.cache().get_row(5);
  const int computed = k.rows_computed();
  set->swap(3, 8);
  k.swap(3, 8);
  // The new row 3 is the old row 8 with columns 3 and 8 exchanged: its value at column 3 is the
  // old example 8 with itself, which stood at column 8.
  std::vector<double> expected = row8;
  std::swap(expected[3], expected[8]);
  const double* now3 = k.cache().get_row(3);
  EXPECT_EQ(std::vector<double>(now3, now3 + n), expected);
  EXPECT_EQ(k.rows_computed(), computed);
  expected = row3;
  std::swap(expected[3], expected[8]);
  const double* now8 = k.cache().get_row(8);
  EXPECT_EQ(std::vector<double>(now8, now8 + n), expected);
  expect_valid_rows_correct(k, *set, "after swap");
}

TEST(KernelCache, ShrinkingKeepsEveryRowWholeAndGrowingBackFindsThem) {
  const int n = 10;
  auto set = numbered_set(n);
  counted_kernel k;
  k.init(1, set.get());
  for (int i = 0; i < n; ++i) k.cache().get_row(i);
  // Shrinking lowers only the active count. The slots and the full size stay, so columns 6 to 9
  // remain readable in rows computed earlier.
  k.cache().set_examples_size(6);
  EXPECT_EQ(k.cache().slots().get_rows_count(), n);
  EXPECT_EQ(k.cache().slots().get_examples_size(), 6);
  EXPECT_EQ(k.cache().slots().get_full_size(), n);
  const int computed = k.rows_computed();
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(k.cache().is_cached(i));
    const double* row = k.cache().get_row(i);
    for (int j = 0; j < n; ++j) EXPECT_EQ(row[j], k.calculate_K(i, j));
  }
  EXPECT_TRUE(quiet_check(k));

  // Growing back: every row is still there, whole.
  k.cache().set_examples_size(n);
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(k.cache().is_cached(i));
    const double* row = k.cache().get_row(i);
    for (int j = 0; j < n; ++j) EXPECT_EQ(row[j], k.calculate_K(i, j));
  }
  // No row was computed after the first pass, neither while shrunk nor after growing back.
  EXPECT_EQ(k.rows_computed(), computed);
  EXPECT_TRUE(quiet_check(k));
}

TEST(KernelCache, ARowComputedWhileShrunkIsFilledUpWhenAskedForAtFullSize) {
  const int n = 10;
  auto set = numbered_set(n);
  // The dot kernel: values stand in for one another, so the row is filled
  // up column by column rather than computed again.
  bound_kernel dot{kernel_dot()};
  dot.init(1, set.get());
  bound_kernel* k = &dot;
  k->cache().set_examples_size(4);
  const double* row = k->cache().get_row(2);
  // Only the active columns are computed on a miss, so with 4 active examples the row ends after
  // column 3.
  EXPECT_EQ(k->cache().slots().slot_filled(k->cache().slots().lookup(2)), 4);
  k->cache().set_examples_size(n);
  // The slot still carries index 2, but a row counts as cached only if its filled columns cover
  // the active count, and 4 is less than 10.
  EXPECT_FALSE(k->cache().is_cached(2));
  // Filling up extends the row in its own buffer, so the earlier pointer now shows all 10 columns.
  EXPECT_EQ(k->cache().get_row(2), row);
  EXPECT_TRUE(k->cache().is_cached(2));
  for (int j = 0; j < n; ++j) EXPECT_EQ(row[j], k->calculate_K(2, j));
  // Row values that the slots hold are filled up on the way as well.
  k->cache().set_examples_size(3);
  k->cache().get_row(1);
  k->cache().set_examples_size(n);
  std::vector<double> out(n);
  // Asks for columns 5 to 9 of a row that holds only columns 0 to 2. Each value lands at its own
  // column number in out, and the gap is filled as well, which is why the row counts as cached
  // afterwards.
  k->cache().row_values(*set, 1, 5, n, out.data());
  for (int j = 5; j < n; ++j) EXPECT_EQ(out[j], k->calculate_K(1, j));
  EXPECT_TRUE(k->cache().is_cached(1));
  expect_valid_rows_correct(*k, *set, "after filling up");
}

TEST(KernelCache, ASwapAcrossTheEndOfAShortRowCutsIt) {
  const int n = 10;
  auto set = numbered_set(n);
  counted_kernel k;
  k.init(1, set.get());
  // With 5 active examples, rows 1 and 3 are stored with columns 0 to 4 only.
  k.cache().set_examples_size(5);
  k.cache().get_row(1);
  k.cache().get_row(3);
  k.cache().set_examples_size(n);
  // Column 7 of the short rows is unknown: what moves into column 2 is too.
  set->swap(2, 7);
  k.swap(2, 7);
  // Of the 5 filled columns only 0 and 1 remain: filled columns must run from 0 without a gap, so
  // column 2 cannot be dropped alone.
  EXPECT_EQ(k.cache().slots().slot_filled(k.cache().slots().lookup(1)), 2);
  // Both columns known: exchanged.
  set->swap(0, 1);
  k.swap(0, 1);
  expect_valid_rows_correct(k, *set, "after the swaps");
  // Row 3 was cut to two columns, so this request has to bring in the other eight.
  const double* row = k.cache().get_row(3);
  for (int j = 0; j < n; ++j) EXPECT_EQ(row[j], k.calculate_K(3, j));
}

TEST(KernelCache, ShrinkingAPartialCacheChangesNothing) {
  const int n = four_slot_examples;
  auto set = numbered_set(n);
  counted_kernel k;
  k.init(1, set.get());
  for (int i : {100, 4, 30000, 9}) k.cache().get_row(i);
  const std::vector<int> before = slot_indices(k);
  // All four cached examples lie beyond the two active ones. Their rows are kept, because they are
  // needed again when the full set comes back.
  k.cache().set_examples_size(2);
  EXPECT_EQ(k.cache().slots().get_examples_size(), 2);
  EXPECT_EQ(k.cache().slots().get_rows_count(), 4);
  EXPECT_EQ(slot_indices(k), before);
  // Back to the full count: the rows stay and are still correct.
  k.cache().set_examples_size(n);
  EXPECT_EQ(slot_indices(k), before);
  const int computed = k.rows_computed();
  k.cache().get_row(30000);
  EXPECT_EQ(k.rows_computed(), computed);
  expect_valid_rows_correct(k, *set, "after shrink and grow");
}

TEST(KernelCache, ClearDropsEverything) {
  auto set = numbered_set(4);
  bound_kernel k{kernel()};
  k.init(1, set.get());
  k.cache().get_row(1);
  k.cache().clear();
  EXPECT_EQ(k.cache().slots().get_rows_count(), 0);
  EXPECT_EQ(k.cache().slots().get_examples_size(), 0);
  EXPECT_EQ(k.cache().slots().get_counter(), 0);
  // With no slots left, the lookup must still answer and not read an entry.
  EXPECT_FALSE(k.cache().is_cached(1));
}

TEST(KernelCache, EmptySetGivesNoSlots) {
  auto set = make_sparse_set({}, 3);
  bound_kernel k{kernel()};
  k.init(8, set.get());
  EXPECT_EQ(k.cache().slots().get_rows_count(), 0);
  EXPECT_EQ(k.get_dim(), 3);
  console_capture capture;
  EXPECT_TRUE(k.cache().check_cache());
  // Each stage prints its heading even when there is nothing to check, and no slot numbers follow
  // the last stage's heading.
  EXPECT_EQ(capture.text(),
            "Checking cache\nrows[i] checked\nindex[i] checked\nlast_used[i] checked\n"
            "complete cache test\ncache test succeeded\n");
}

TEST(KernelCache, CheckCacheReportsEachFault) {
  auto set = numbered_set(3);
  bound_kernel k{kernel()};
  k.init(1, set.get());
  // A fresh cache has every buffer; a missing one is reported.
  {
    console_capture capture;
    EXPECT_TRUE(k.cache().check_cache());
    row_cache_probe::drop_buffer(k, 1);
    // The check reports the fault and goes on through all stages. The closing line reads the same
    // in either case, so the verdict is the return value.
    EXPECT_FALSE(k.cache().check_cache());
    EXPECT_EQ(capture.text(),
              "Checking cache\nrows[i] checked\nindex[i] checked\nlast_used[i] checked\n"
              "complete cache test\n0 1 2 cache test succeeded\n"
              "Checking cache\nERROR: row[1] = 0\nrows[i] checked\n"
              "index[i] checked\nlast_used[i] checked\ncomplete cache test\n0 1 2 cache test "
              "succeeded\n");
  }
  // Binding again rebuilds the slots, which replaces the buffer dropped above.
  k.init(1, set.get());
  for (int i = 0; i < 3; ++i) k.cache().get_row(i);
  {
    console_capture capture;
    EXPECT_TRUE(k.cache().check_cache());
    EXPECT_EQ(capture.text(),
              "Checking cache\nrows[i] checked\nindex[i] checked\nlast_used[i] checked\n"
              "complete cache test\n0 1 2 cache test succeeded\n");
  }
  expect_valid_rows_correct(k, *set, "after the reallocation");

  // An index of -1 breaks two rules, the range and the ascending order after slot 0, so it gives
  // two messages. Slot 3 is the end marker and should hold 3.
  row_cache_probe::set_index(k, 1, -1);
  row_cache_probe::set_index(k, 3, 4);
  row_cache_probe::set_last_used(k, 2, -5);
  // Three requests have been made, so the counter is 3 and a stamp of 100 lies in the future.
  // Stamps below 0 are wrong as well.
  row_cache_probe::set_last_used(k, 0, 100);
  console_capture capture;
  EXPECT_FALSE(k.cache().check_cache());
  EXPECT_EQ(
      capture.text(),
      "Checking cache\nrows[i] checked\n"
      "ERROR: index[1] = -1\nERROR: index[1] descending\nERROR: index[3] = 4\nindex[i] checked\n"
      "ERROR: last_used[0] = 100\nERROR: last_used[2] = -5\nlast_used[i] checked\n"
      "complete cache test\n0 1 2 cache test succeeded\n");
}

TEST(KernelCache, RowsOfInactiveExamplesPassTheCheckAndBadFillCountsDoNot) {
  auto set = numbered_set(6);
  bound_kernel k{kernel()};
  k.init(1, set.get());
  k.cache().get_row(4);
  k.cache().get_row(5);
  // The rows of 4 and 5 now belong to inactive examples and hold more columns than are active.
  // Both are allowed.
  k.cache().set_examples_size(2);
  {
    console_capture capture;
    EXPECT_TRUE(k.cache().check_cache());
    EXPECT_EQ(capture.text().find("ERROR"), std::string::npos);
  }
  const int slot = k.cache().slots().lookup(4);
  // Fill counts may run from 0 to the full size of 6, so 7 and -1 are each just outside. Rows 4
  // and 5 are the only ones cached and occupy slots 0 and 1.
  row_cache_probe::set_filled(k, slot, 7);
  row_cache_probe::set_filled(k, slot + 1, -1);
  row_cache_probe::set_index(k, 6, 7);
  console_capture capture;
  EXPECT_FALSE(k.cache().check_cache());
  EXPECT_EQ(capture.text(),
            "Checking cache\nrows[i] checked\nERROR: index[6] = 7\nindex[i] checked\n"
            "last_used[i] checked\nERROR: filled[0] = 7\nERROR: filled[1] = -1\n"
            "complete cache test\n0 1 2 3 4 5 cache test succeeded\n");
}

// Random requests, swaps, shrinks and grows for several budgets; after
// each operation every valid row equals a fresh computation and the self
// check passes.
TEST(KernelCache, RandomOperationSequencesStayConsistent) {
  const int n = 12;
  for (int slots = 1; slots <= n; ++slots) {
    auto set = numbered_set(n);
    bound_kernel k{kernel()};
    k.init(0, set.get());
    // A row of 12 examples costs 108 bytes, so this budget affords exactly the wanted number of
    // slots, which whole megabytes could not do.
    row_cache_probe::set_budget(k, static_cast<std::int64_t>(slots) * (8 * n + 12));
    k.cache().clear();
    k.cache().set_examples_size(n);
    ASSERT_EQ(k.cache().slots().get_rows_count(), slots);
    // A fixed seed for each slot count makes a failing sequence repeatable.
    std::mt19937 pick(1000 + slots);
    int active = n;
    for (int step = 0; step < 300; ++step) {
      const std::string where = "slots " + std::to_string(slots) + " step " + std::to_string(step);
      // Of ten draws, six request a row, two exchange examples, one shrinks and one grows back.
      // With only two active examples left, the shrinking draw grows back instead.
      const int op = static_cast<int>(pick() % 10);
      if (op < 6) {
        const int i = static_cast<int>(pick() % active);
        const double* row = k.cache().get_row(i);
        // Only active columns are compared: a row computed while shrunk may not hold the others
        // yet.
        for (int j = 0; j < active; ++j) ASSERT_EQ(row[j], k.calculate_K(i, j)) << where;
      } else if (op < 8) {
        // Both positions are drawn independently, so an example is sometimes exchanged with
        // itself, which must change nothing.
        const int i = static_cast<int>(pick() % active);
        const int j = static_cast<int>(pick() % active);
        set->swap(i, j);
        k.swap(i, j);
      } else if (op == 8 && active > 2) {
        // The trainer's shrinking: move an example to the end, then shrink.
        const int i = static_cast<int>(pick() % active);
        // The example must reach the last active position before the count drops, as shrinking
        // always removes that position.
        set->swap(i, active - 1);
        k.swap(i, active - 1);
        --active;
        k.cache().set_examples_size(active);
      } else {
        active = n;
        k.cache().set_examples_size(n);
      }
      expect_valid_rows_correct(k, *set, where);
      // Rows are never cut, so the self check finds nothing wrong but
      // slots that never held a row.
      {
        console_capture capture;
        const bool ok = k.cache().check_cache();
        const std::string text = capture.text();
        const bool only_empty_slots = text.find("ERROR: index") == std::string::npos &&
                                      text.find("ERROR: last_used") == std::string::npos;
        EXPECT_TRUE(only_empty_slots) << where << "\n" << text;
        bool all_filled = true;
        for (int s = 0; s < k.cache().slots().get_rows_count(); ++s)
          all_filled = all_filled && k.cache().slots().slot_row(s) != nullptr;
        // The check must pass exactly when every slot has a buffer.
        EXPECT_EQ(ok, all_filled) << where;
      }
    }
  }
}

TEST(KernelCache, StampsAreRenumberedInOrderBeforeTheCounterOverflows) {
  const int n = 6;
  auto set = numbered_set(n);
  bound_kernel k{kernel()};
  k.init(0, set.get());
  row_cache_probe::set_budget(k, 3 * (8 * n + 12));
  k.cache().clear();
  k.cache().set_examples_size(n);
  ASSERT_EQ(k.cache().slots().get_rows_count(), 3);
  for (int i = 0; i < 3; ++i) k.cache().get_row(i);
  // Sets the counter two requests short of overflow instead of making about two billion requests.
  // The stamps set below stay distinct and no larger than the counter, as real ones would be.
  row_cache_probe::set_counter(k, INT_MAX - 1);
  row_cache_probe::set_last_used(k, 0, INT_MAX - 4);
  row_cache_probe::set_last_used(k, 1, INT_MAX - 2);
  row_cache_probe::set_last_used(k, 2, INT_MAX - 3);
  k.cache().get_row(0);  // the last stamp that fits
  EXPECT_EQ(k.cache().slots().slot_last_used(0), INT_MAX);
  // Row 2 has the lowest stamp, INT_MAX - 3, and is evicted. The counter cannot rise further, so
  // the remaining stamps become 1 for row 1 and 2 for row 0, and the new row gets 3.
  k.cache().get_row(3);  // evicts row 2, then renumbers
  EXPECT_EQ(slot_indices(k), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(k.cache().slots().get_counter(), 3);
  EXPECT_EQ(k.cache().slots().slot_last_used(0), 2);
  EXPECT_EQ(k.cache().slots().slot_last_used(1), 1);
  EXPECT_EQ(k.cache().slots().slot_last_used(2), 3);
  // Renumbering must keep the order of use. Row 1 has stamp 1 and goes, although it stands between
  // the other two in the slots.
  k.cache().get_row(4);  // the least recently used is still row 1
  EXPECT_EQ(slot_indices(k), (std::vector<int>{0, 3, 4}));
  expect_valid_rows_correct(k, *set, "after renumbering");
  EXPECT_TRUE(quiet_check(k));
}


// A kernel bound again keeps a memo across its bindings (half the budget,
// the rows the rest), except where its values come from the dense panels,
// which compute a value faster than the memo finds it; the panels then
// count against the budget.
TEST(KernelCache, RebindingKeepsAMemoOnlyWhereValuesDoNotComeFromPanels) {
  struct fixture {
    const char* kernel;
    bool dense_set;
    bool memo;
  };
  const std::vector<fixture> cases = {
      {"type radial\ngamma 0.5\n", true, false},
      {"type dot\n", true, false},
      {"type lin_dot\na 2\nb 1\n", true, false},
      {"type radial\ngamma 0.5\n", false, true},
      {"type dot\n", false, true},
      {"type polynomial\ndegree 2\n", true, true},
  };
  const int n = 64, megabytes = 1;
  std::vector<sparse> dense_rows, scattered_rows;
  for (int i = 0; i < n; ++i) {
    // These examples use only positions 0 and 1 although the set's dimension is 40. The panels are
    // as wide as the positions in use, hence 2 in the size below.
    dense_rows.push_back({{0, 1.0 + i * 1e-3}, {1, 1.0}});
    // One value out of 40 positions: too sparse for a dense copy.
    scattered_rows.push_back({{i % 40, 1.0 + i * 1e-3}});
  }
  const std::int64_t total = std::int64_t{megabytes} << 20;
  // 64 examples of 2 positions as doubles.
  const std::int64_t panels = 64 * 2 * 8;
  for (const fixture& c : cases) {
    SCOPED_TRACE(std::string(c.kernel) + (c.dense_set ? " dense" : " sparse"));
    auto set = make_sparse_set(c.dense_set ? dense_rows : scattered_rows, 40);
    const auto k = bound_copy(*read_kernel(c.kernel));
    // The polynomial kernel on the dense set keeps a memo, so it does not read the panels and they
    // are not charged to its budget.
    const bool read_panels = c.dense_set && !c.memo;
    k->init(megabytes, set.get());
    // The first binding has no memo yet. Rows get the full 1048576 bytes, or 1047552 after the
    // 1024 bytes of the panels.
    EXPECT_EQ(k->cache().slots().get_budget(), read_panels ? total - panels : total);
    k->init(megabytes, set.get());
    // On the second binding a memo takes 524288 bytes and leaves the same to the rows. A kernel
    // that reads the panels keeps the budget it had before.
    EXPECT_EQ(k->cache().slots().get_budget(),
              c.memo ? total - total / 2 : read_panels ? total - panels : total);
    // Either way a row holds calc's values.
    const double* row = k->cache().get_row(3);
    ASSERT_NE(row, nullptr);
    for (int j = 0; j < n; ++j)
      ASSERT_TRUE(same_bits(row[j], k->calc(set->get_example(3), set->get_example(j)))) << j;
  }
}

}  // namespace

}  // namespace marlin
