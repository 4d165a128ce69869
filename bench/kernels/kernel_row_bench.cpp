// compute_row of the radial kernel against a plain loop over dense arrays
// that computes the same values in the same order. Prints the time ratio.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"

using namespace marlin;

namespace {

// Problem size and gamma for both sides. gamma_value must equal the gamma written as text in the
// kernel definition in main, or the final comparison of rows fails.
constexpr int examples = 20000;
constexpr int attributes = 50;
constexpr double gamma_value = 0.02;

// Reads the steady clock, which never steps back when the system time is adjusted.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Plain rows over a dense row-major matrix: same subtraction, square and
// sum order as the sparse walk, then exp(sum * -gamma).
void dense_row(const std::vector<double>& m, int i, double* row) {
  const double* x = &m[static_cast<std::size_t>(i) * attributes];
  for (int j = 0; j < examples; ++j) {
    const double* y = &m[static_cast<std::size_t>(j) * attributes];
    double sum = 0.0;
    for (int k = 0; k < attributes; ++k) {
      const double d = x[k] - y[k];
      sum += d * d;
    }
    // The sum is multiplied by the negated gamma in one step; another grouping could round
    // differently and break the exact comparison in main.
    row[j] = std::exp(sum * (-gamma_value));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int rows_per_trial = argc > 1 ? std::atoi(argv[1]) : 20;
  const int trials = argc > 2 ? std::atoi(argv[2]) : 25;

  // A fixed seed gives the same matrix on every run, so timings of different builds compare.
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> value(0.5, 1.5);  // never 0: dense
  std::vector<double> dense(static_cast<std::size_t>(examples) * attributes);
  for (double& v : dense) v = value(gen);

  example_set set;
  set.set_dim(attributes);
  std::vector<svm_attribute> atts(attributes);
  for (int i = 0; i < examples; ++i) {
    // The sparse example holds the very doubles of the dense row, with attribute indices from 0,
    // so both sides start from identical input.
    for (int k = 0; k < attributes; ++k)
      atts[k] = svm_attribute{dense[static_cast<std::size_t>(i) * attributes + k], k};
    set.add_example_sparse(attributes, atts.data(), 1.0, 0.0);
  }

  std::istringstream definition("\ntype radial\ngamma 0.02\n");
  kernel_container container;
  definition >> container;
  const auto radial = std::make_unique<bound_kernel>(*container.get_kernel());
  radial->init(0, &set);

  std::vector<double> a(examples), b(examples);
  double best_kernel = 1e30;
  double best_dense = 1e30;
  double checksum = 0;
  // Each trial times both sides back to back on the same row numbers. The fastest trial is kept,
  // since interference from other work only adds time.
  for (int t = 0; t < trials; ++t) {
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rows_per_trial; ++r) {
      // Steps of 997 spread the rows over the set: 0, 997, 1994 and so on, wrapping at 20000, so r
      // = 21 gives 937. 997 shares no factor with 20000, so no row repeats within 20000 steps.
      radial->compute_row((r * 997) % examples, a.data());
      // One value per row goes into the printed checksum, so the timed work has a visible use. r
      // also indexes the row, so rows_per_trial must not exceed examples.
      checksum += a[r];
    }
    best_kernel = std::min(best_kernel, seconds_since(start));

    start = std::chrono::steady_clock::now();
    for (int r = 0; r < rows_per_trial; ++r) {
      dense_row(dense, (r * 997) % examples, b.data());
      checksum += b[r];
    }
    best_dense = std::min(best_dense, seconds_since(start));
  }

  // Same values in the same order: the rows must agree bit for bit.
  radial->compute_row(1234, a.data());
  dense_row(dense, 1234, b.data());
  const bool same = std::equal(a.begin(), a.end(), b.begin());

  std::printf("radial compute_row, %d examples x %d attributes, %d rows, best of %d\n", examples,
              attributes, rows_per_trial, trials);
  std::printf("  kernel compute_row: %.4f s\n", best_kernel);
  std::printf("  plain dense loop:   %.4f s\n", best_dense);
  std::printf("  ratio (kernel / loop): %.3f   (target <= 1.5)\n", best_kernel / best_dense);
  std::printf("  rows identical: %s   (checksum %.6g)\n", same ? "yes" : "NO", checksum);
  // Only differing rows fail the run; a ratio above the target is just printed.
  return same ? 0 : 1;
}
