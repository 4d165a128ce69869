// Times the numeric cores on data written by numeric_bench.py (raw doubles,
// column-major) and writes their results back for comparison.
//   numeric_bench svd   IN M N REPS OUT    (OUT: singular values, then U, then V)
//   numeric_bench gram  IN M N REPS OUT
//   numeric_bench range IN N REPS OUT [MODE]  (OUT: the six statistics;
//                                           MODE 1 adds the variance)
//   numeric_bench pairs IN M N REPS        (dim 2; prints bytes per second of
//                                           the output and of memset)
// Prints the best CPU time in seconds of REPS runs.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "numeric/gram_product.h"
#include "numeric/matrix_factor.h"
#include "numeric/range_stats.h"
#include "numeric/rank_concordance.h"

namespace {

// Process CPU time: the machine may be shared, and every side runs on one
// thread, so CPU time compares them fairly.
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::vector<double> read_doubles(const char* path, std::size_t count) {
  std::vector<double> v(count);
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr || std::fread(v.data(), sizeof(double), count, f) != count) {
    std::fprintf(stderr, "cannot read %zu doubles from %s\n", count, path);
    std::exit(1);
  }
  std::fclose(f);
  return v;
}

void write_doubles(const char* path, const std::vector<double>& v) {
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(v.data(), sizeof(double), v.size(), f) != v.size()) {
    std::fprintf(stderr, "cannot write %s\n", path);
    std::exit(1);
  }
  std::fclose(f);
}

template <class F>
double best_of(int reps, F&& f) {
  double best = std::numeric_limits<double>::infinity();
  for (int r = 0; r < reps; ++r) {
    const double t0 = cpu_seconds();
    f();
    best = std::min(best, cpu_seconds() - t0);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string what = argv[1];
  if (what == "svd" && argc == 7) {
    const int m = std::atoi(argv[3]), n = std::atoi(argv[4]), reps = std::atoi(argv[5]);
    const std::vector<double> x = read_doubles(argv[2], static_cast<std::size_t>(m) * n);
    std::vector<double> u, s, v;
    int result = 0;
    const double t = best_of(reps, [&] {
      u.assign(static_cast<std::size_t>(m) * m, 0);
      s.assign(static_cast<std::size_t>(m) * n, 0);
      v.assign(static_cast<std::size_t>(n) * n, 0);
      marlin::ext::heap_allocator memory;
      result =
          marlin::ext::factor_matrix(m, n, x.data(), u.data(), s.data(), v.data(), memory).result;
    });
    if (result != 0) std::fprintf(stderr, "factor_svd result %d\n", result);
    std::vector<double> out;
    for (int i = 0; i < std::min(m, n); ++i) out.push_back(s[i + static_cast<std::size_t>(i) * m]);
    out.insert(out.end(), u.begin(), u.end());
    out.insert(out.end(), v.begin(), v.end());
    write_doubles(argv[6], out);
    std::printf("%.6f\n", t);
    return 0;
  }
  if (what == "gram" && argc == 7) {
    const std::size_t m = std::strtoul(argv[3], nullptr, 10),
                      n = std::strtoul(argv[4], nullptr, 10);
    const int reps = std::atoi(argv[5]);
    const std::vector<double> x = read_doubles(argv[2], m * n);
    std::vector<double> g(n * n);
    const double t = best_of(reps, [&] { marlin::ext::gram_matrix(m, n, x.data(), g.data()); });
    write_doubles(argv[6], g);
    std::printf("%.6f\n", t);
    return 0;
  }
  if (what == "range" && (argc == 6 || argc == 7)) {
    const std::size_t n = std::strtoul(argv[3], nullptr, 10);
    const int reps = std::atoi(argv[4]);
    const int mode = argc == 7 ? std::atoi(argv[6]) : 0;
    std::vector<double> x = read_doubles(argv[2], n);
    marlin::ext::typed_array view{marlin::ext::class_id::float64, {n, 1}, x.data()};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t nan_bits;
    std::memcpy(&nan_bits, &nan, sizeof nan_bits);
    std::vector<double> out(6);
    const double t =
        best_of(reps, [&] { marlin::ext::range_statistics(view, mode, false, nan_bits, out.data()); });
    write_doubles(argv[5], out);
    std::printf("%.6f\n", t);
    return 0;
  }
  if (what == "pairs" && argc == 6) {
    const std::size_t m = std::strtoul(argv[3], nullptr, 10),
                      n = std::strtoul(argv[4], nullptr, 10);
    const int reps = std::atoi(argv[5]);
    const std::vector<double> x = read_doubles(argv[2], m * n);
    const std::vector<std::size_t> dims = {m, n};
    const std::size_t count = m * marlin::ext::pair_count(n);
    std::vector<double> out(count);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t nan_bits;
    std::memcpy(&nan_bits, &nan, sizeof nan_bits);
    const double t = best_of(reps, [&] {
      marlin::ext::pair_signs(marlin::ext::class_id::float64, x.data(), dims, 1, nan_bits,
                              out.data());
    });
    const double t_memset = best_of(reps, [&] {
      std::memset(out.data(), reps, count * sizeof(double));
      asm volatile("" : : "r"(out.data()) : "memory");
    });
    const double bytes = static_cast<double>(count * sizeof(double));
    std::printf("%.6f %.6f %.3e %.3e\n", t, t_memset, bytes / t, bytes / t_memset);
    return 0;
  }
  std::fprintf(stderr, "usage: see the comment at the top of numeric_bench.cpp\n");
  return 2;
}
