// The solver's passes over the variables on one thread and in blocks over a
// pool, for a range of problem sizes: the size from which threads gain.
//   marlin_scan_speed [threads] [repeats]
// For each n it trains a classifier a few steps on a random set (dot kernel,
// rows cached) and then times, per call, the working-set selection, the
// convergence test and the gradient update of a step of 10 members, once
// with one thread and once cut into two blocks per thread whatever n is.
// Last, the cost per variable of each pass on one thread (at the largest
// n) against a fork and join: a block gains when its work is several
// fork-and-joins long, on a busy machine more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/random.h"
#include "common/thread_pool.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_dot.h"
#include "parameters/parameter_set.h"
#include "trainer/svm_pattern.h"

using namespace marlin;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

template <class F>
double per_call(int repeats, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) f();
  return seconds_since(start) / repeats * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int threads = argc > 1 ? std::atoi(argv[1]) : 8;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 300;
  thread_pool pool(threads);
  const double fork_join = per_call(20000, [&] { pool.run(2 * threads, [](int) {}); });
  std::printf("fork and join of %d tasks on %d threads: %.2f us\n", 2 * threads, threads, fork_join);
  std::printf("%8s %26s %26s %26s\n", "n", "selection us 1/T (x)", "convergence us 1/T (x)",
              "update us 1/T (x)");
  double per_variable[3] = {0, 0, 0};
  for (int n : {512, 1024, 2048, 4096, 8192, 16384, 32768}) {
    const int d = 8;
    example_set set;
    set.set_dim(d);
    std::vector<double> v(d + 2);
    unsigned long long s = 99;
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < d; ++k) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        v[k] = static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5;
      }
      v[d] = v[0] + v[1] > 0 ? 1 : -1;
      v[d + 1] = 0;
      set.add_example(v.data());
    }
    parameter_set p;
    p.is_pattern = 1;
    p.scale_y = 0;
    p.C = 1;
    p.working_set_size = 10;
    p.verbosity = 0;
    bound_kernel k{kernel_dot()};
    k.init(200, &set);
    svm_pattern m;
    m.init(&k, p);
    m.bind_set(&set);
    m.init_optimizer();
    m.init_working_set();
    marlin_random::reset();
    for (int step = 0; step < 20; ++step) {
      m.optimize();
      m.put_optimizer_values();
      m.calculate_working_set();
      m.update_working_set();
    }
    double t[3][2];
    for (int mode = 0; mode < 2; ++mode) {
      m.set_threads(mode ? &pool : nullptr, mode ? std::max(1, n / (2 * threads)) : 0);
      t[0][mode] = per_call(repeats, [&] { m.calculate_working_set(); });
      t[1][mode] = per_call(repeats, [&] { m.convergence(); });
      // Every member moves by a little, away from its bounds' tests.
      decomposition_state& st = m.state();
      t[2][mode] = per_call(repeats, [&] {
        for (int q = 0; q < st.working_set_size; ++q) st.primal[q] += 1e-9;
        m.put_optimizer_values();
      });
    }
    std::printf("%8d", n);
    for (auto& r : t) std::printf("   %8.1f / %7.1f (%4.2f)", r[0], r[1], r[0] / r[1]);
    std::printf("\n");
    for (int pass = 0; pass < 3; ++pass) per_variable[pass] = t[pass][0] * 1e3 / n;
  }
  const char* names[3] = {"selection", "convergence", "update"};
  for (int pass = 0; pass < 3; ++pass)
    std::printf("%-12s %6.2f ns per variable: one fork and join = %6.0f variables\n", names[pass],
                per_variable[pass], fork_join * 1e3 / per_variable[pass]);
}
