// Kernel rows per second on a dense random set: the kernel evaluation alone,
// one row at a time and eight rows together.
//   marlin_row_speed [examples] [attributes] [kernel type] [threads]
// With threads > 1 it also times eight rows of L columns split into blocks
// over a pool, against one thread, for a range of L: the length from which
// threads gain.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "common/thread_pool.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"

using namespace marlin;

// Fills a random set, builds the named kernel from a text definition and times calc_many against
// calc_rows over all n columns. With more than one thread it then times calc_rows again on growing
// column counts, whole and split over the pool. The first part takes examples 0 to 399 as rows, so
// n must be at least 400.
int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int d = argc > 2 ? std::atoi(argv[2]) : 50;
  const std::string type = argc > 3 ? argv[3] : "radial";
  example_set set;
  set.set_dim(d);
  // Each example is d attributes followed by two more values, set below to alternating -1 and 1
  // and to 0.
  std::vector<double> v(d + 2);
  unsigned long long s = 12345;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < d; ++k) {
      // A linear congruential generator that relies on unsigned wraparound modulo 2^64; the fixed
      // start value makes the set repeatable.
      s = s * 6364136223846793005ULL + 1442695040888963407ULL;
      // The top 53 bits divided by 2^53 give an exact double in [0, 1), shifted to [-0.5, 0.5).
      v[k] = static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5;
    }
    v[d] = i % 2 ? 1 : -1;
    v[d + 1] = 0;
    set.add_example(v.data());
  }
  // Only the radial definition gets a gamma line; other types are defined by their type line
  // alone.
  std::istringstream def("type " + type + (type == "radial" ? "\ngamma 0.02\n" : "\n"));
  kernel_container container;
  def >> container;
  bound_kernel k(*container.get_kernel());
  k.init(1, &set);
  std::vector<int> js(n);
  std::iota(js.begin(), js.end(), 0);
  std::vector<double> rows(8 * static_cast<std::size_t>(n));
  double* outs[8];
  // The eight output rows lie end to end in one buffer, row r starting at r * n.
  for (int r = 0; r < 8; ++r) outs[r] = rows.data() + static_cast<std::size_t>(r) * n;
  const int first[8] = {};
  const int count = 400;
  double check = 0;
  for (int mode = 0; mode < 2; ++mode) {
    const auto start = std::chrono::steady_clock::now();
    // Mode 0 makes 400 calls of one row, mode 1 makes 50 calls of eight. count must stay a
    // multiple of 8 so that both compute the same 400 * n values and share one divisor.
    for (int i = 0; i < count; i += mode ? 8 : 1) {
      if (mode == 0) {
        k.calc_many(set.get_example(i), set, js.data(), n, outs[0]);
      } else {
        svm_example xs[8];
        for (int r = 0; r < 8; ++r) xs[r] = set.get_example(i + r);
        k.calc_rows(xs, 8, set, js.data(), n, first, outs);
      }
      check += rows[i % n];
    }
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s %d x %d, %s: %.2f ns per value\n", type.c_str(), n, d,
                mode ? "eight rows together" : "one row at a time", 1e9 * t / (double(count) * n));
  }
  const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
  if (threads > 1) {
    thread_pool pool(threads);
    svm_example xs[8];
    for (int r = 0; r < 8; ++r) xs[r] = set.get_example(r);
    // Lengths double from 64 while they fit in n: the default 10000 ends at 8192.
    for (int length = 64; length <= n; length *= 2) {
      double per_value[2];
      for (int split = 0; split < 2; ++split) {
        // Two blocks per thread, but no more than one per 8 columns, so no block is empty.
        const int blocks = split ? std::min(2 * threads, length / 8) : 1;
        // Aims at about 4 million values per measurement, with at least 20 repetitions: length 64
        // gives 7812, length 32768 would give 15 and is raised to 20.
        const int reps = std::max(20, 4000000 / (8 * length));
        const auto start = std::chrono::steady_clock::now();
        for (int rep = 0; rep < reps; ++rep) {
          const auto block = [&](int b) {
            // Block starts are rounded down to a multiple of 8 and the last block runs to length,
            // so the blocks cover every column once. Length 64 in 6 blocks starts at 0, 8, 16, 32,
            // 40 and 48. The product is taken in long long so that it cannot overflow int.
            const int from = static_cast<int>(static_cast<long long>(length) * b / blocks) / 8 * 8;
            const int until = b + 1 == blocks ? length
                                              : static_cast<int>(static_cast<long long>(length) *
                                                                 (b + 1) / blocks) / 8 * 8;
            k.calc_rows(xs, 8, set, js.data() + from, until - from, first, outs);
          };
          // The unsplit case calls the block directly, so its time holds no pool overhead, while
          // the split time includes handing out and joining the blocks.
          if (blocks > 1)
            pool.run(blocks, block);
          else
            block(0);
          check += rows[rep % length];
        }
        const double t =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        per_value[split] = 1e9 * t / (double(reps) * 8 * length);
      }
      // The last figure is the speedup: above 1 the threads gain at this length.
      std::printf("%s x %d, 8 rows of %6d columns (%7d values): %.2f ns per value, %d threads %.2f "
                  "(%.2fx)\n",
                  type.c_str(), d, length, 8 * length, per_value[0], threads, per_value[1],
                  per_value[0] / per_value[1]);
    }
  }
  // Letting the exit status depend on check keeps the computed values in use, so the timed loops
  // cannot be optimized away.
  return check == 12345.678 ? 1 : 0;
}
