// Times the mesh cores, and the modules through our host, on raw meshes
// written by mesh_bench.py (column-major doubles, 1-based triangles).
//
//   mesh_bench adjacency TRI T V OUT REPEATS   rings; OUT: their packed stream
//   mesh_bench stream TRI T V REPEATS          pack, unpack and a plain copy
//   mesh_bench locate TGT P SRC C TRI T OUT REPEATS
//                                              OUT: triangle numbers (double)
//   mesh_bench brute TGT P SRC C TRI T STRIDE OUT THREADS
//                                              every STRIDE-th target against
//                                              all triangles, timed; then the
//                                              rest on THREADS threads (0:
//                                              none); OUT as above (-1: not
//                                              searched)
//
// Each timing is the fastest of REPEATS runs, printed as "name seconds".

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/module_loader.h"
#include "mesh/adjacency_pack.h"
#include "mesh/adjacency_unpack.h"
#include "mesh/vertex_adjacency.h"
#include "mesh/vertex_locate.h"

using namespace marlin::ext;

namespace {

// Runs one of four measurements, picked in main by mode name and exact argument count, on raw
// arrays loaded by read_doubles. The adjacency, stream and locate modes time the core functions
// with the simple in-memory helpers defined here, then the same work through modules called by
// host_run; brute times the exhaustive search_all instead. Timings go to standard output, and the
// modes other than stream also write their answers to a file. Exit status 1 means bad usage, 2 an
// unreadable input and 3 a core or module call that failed.
std::vector<double> read_doubles(const std::string& path, std::size_t n) {
  std::vector<double> v(n);
  std::ifstream in(path, std::ios::binary);
  // A file shorter than n doubles fails here just as a missing one does; extra bytes after them
  // are ignored.
  if (!in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * 8))) {
    std::cerr << "cannot read " << path << std::endl;
    std::exit(2);
  }
  return v;
}

// Writes the bare elements with no header, so the reader must know the type: 32-bit words from
// adjacency, doubles from locate and brute.
template <class T>
void write_file(const std::string& path, const std::vector<T>& v) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(v.data()),
            static_cast<std::streamsize>(v.size() * sizeof(T)));
}

// Takes the minimum, since interference only adds time. With repeats below 1, f never runs and
// 1e300 is returned.
double best_of(int repeats, const std::function<void()>& f) {
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    best = std::min(best, d.count());
  }
  return best;
}

// Owns the memory of the arrays it creates. A typed_array points into one inner vector, whose
// buffer stays put when store_ grows, but it dies with the factory; callers copy results out
// before that.
class plain_arrays final : public array_factory {
 public:
  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    // One spare element keeps the pointer valid for an empty array, such as dims {0, 3}. Using
    // doubles as storage gives 8 aligned, zeroed bytes per element whatever the class.
    store_.emplace_back(n + 1, 0.0);
    return typed_array{cls, dims, store_.back().data()};
  }

 private:
  std::vector<std::vector<double>> store_;
};

// Sorts indices rather than values, so that it can return both the sorted keys and their 1-based
// origins. Keys 7, 3, 7 give values 3, 7, 7 and positions 2, 1, 3. Both results are views of the
// members and hold until the next sort or the end of the sorter.
class plain_sorter final : public quad_sorter {
 public:
  quad_sort_result sort(const typed_array& quads) override {
    const std::size_t n = quads.numel();
    const std::int32_t* q = quads.as<std::int32_t>();
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    // Stability keeps equal keys in input order, which makes the positions well defined when keys
    // repeat.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return q[a] < q[b]; });
    values_.resize(n);
    positions_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
      values_[k] = q[order[k]];
      positions_[k] = order[k] + 1.0;
    }
    return {typed_array{class_id::int32, {n, 1}, values_.data()},
            typed_array{class_id::float64, {n, 1}, positions_.data()}};
  }
  // Nothing is freed here, so the arrays returned by sort stay readable afterwards.
  void release() noexcept override {}

 private:
  std::vector<std::int32_t> values_;
  std::vector<double> positions_;
};

// Discards warnings, so that printing them does not enter the timings.
const warning_sink quiet = [](const std::string&) {};

// v must hold exactly rows * cols values, because its whole length is copied. File and matrix are
// both column-major, so no reordering is needed; the caller destroys the result.
mxArray* host_matrix(const std::vector<double>& v, std::size_t rows, std::size_t cols) {
  mxArray* a = mxCreateDoubleMatrix(static_cast<mwSize>(rows), static_cast<mwSize>(cols), mxREAL);
  std::memcpy(mxGetPr(a), v.data(), v.size() * 8);
  return a;
}

// One call of a module through our host; false (with a message) on error.
bool host_run(marlin::host::module& m, int nlhs, mxArray** out, std::vector<const mxArray*> in) {
  const auto r =
      marlin::host::host_call(m.entry(), nlhs, out, static_cast<int>(in.size()), in.data());
  if (!r.ok) std::cerr << r.message << std::endl;
  return r.ok;
}

// Skips empty slots but does not clear the ones it frees, so a slot that is used again must be
// reset by the caller.
void destroy(mxArray** out, int n) {
  for (int i = 0; i < n; ++i)
    if (out[i] != nullptr) mxDestroyArray(out[i]);
}

std::string module_path(const char* name) {
  return std::string(MARLIN_MODULE_DIR) + "/" + name + ".so";
}

int adjacency(char** argv) {
  const std::size_t T = std::strtoul(argv[3], nullptr, 10), V = std::strtoul(argv[4], nullptr, 10);
  const int repeats = std::atoi(argv[6]);
  std::vector<double> tri = read_doubles(argv[2], 3 * T);
  const typed_array triangles{class_id::float64, {T, 3}, tri.data()};
  // The rings once, packed for the script to compare.
  std::vector<std::uint32_t> stream;
  {
    // These three own everything that r and p refer to, so the packed words are copied into stream
    // before the scope ends.
    heap_allocator memory;
    plain_cells cells;
    plain_arrays arrays;
    const auto r = build_vertex_neighbours(V, triangles, 1, memory, cells, arrays, quiet);
    if (!r.error.empty()) std::exit(3);
    plain_cell_source source(V, 2);
    const auto& a = cells.at(r.neighbours);
    for (std::size_t i = 0; i < 2 * V; ++i) source.set_row(i, a.items[i]);
    const auto p = pack_neighbours(source, memory, arrays);
    stream.assign(p.stream.as<std::uint32_t>(), p.stream.as<std::uint32_t>() + p.stream.numel());
  }
  // Fresh helpers in each run make allocation and release part of the time and let no run profit
  // from an earlier one.
  const double rings = best_of(repeats, [&] {
    heap_allocator memory;
    plain_cells cells;
    plain_arrays arrays;
    build_vertex_neighbours(V, triangles, 1, memory, cells, arrays, quiet);
  });
  // The module is constructed and its inputs are built before the clock starts; creating and
  // destroying the outputs is part of the host time.
  marlin::host::module m(module_path("vertex_adjacency"));
  mxArray* vin = mxCreateDoubleScalar(static_cast<double>(V));
  mxArray* tin = host_matrix(tri, T, 3);
  const double host = best_of(repeats, [&] {
    mxArray* out[1] = {nullptr};
    if (!host_run(m, 1, out, {vin, tin})) std::exit(3);
    destroy(out, 1);
  });
  mxDestroyArray(vin);
  mxDestroyArray(tin);
  write_file(argv[5], stream);
  std::printf("core %.6f\nhost %.6f\n", rings, host);
  return 0;
}

int stream(char** argv) {
  const std::size_t T = std::strtoul(argv[3], nullptr, 10), V = std::strtoul(argv[4], nullptr, 10);
  const int repeats = std::atoi(argv[5]);
  std::vector<double> tri = read_doubles(argv[2], 3 * T);
  heap_allocator memory;
  plain_cells cells;
  plain_arrays arrays;
  const auto r = build_vertex_neighbours(V, typed_array{class_id::float64, {T, 3}, tri.data()}, 1,
                                         memory, cells, arrays, quiet);
  const auto& a = cells.at(r.neighbours);
  plain_cell_source source(V, 2);
  for (std::size_t i = 0; i < 2 * V; ++i) source.set_row(i, a.items[i]);
  std::vector<std::uint32_t> words;
  // The time includes copying the packed words out of the run's own factory. The words of the last
  // run feed the unpack and copy measurements below.
  const double pack = best_of(repeats, [&] {
    plain_arrays out;
    const auto p = pack_neighbours(source, memory, out);
    words.assign(p.stream.as<std::uint32_t>(), p.stream.as<std::uint32_t>() + p.stream.numel());
  });
  bool same = true;
  const double unpack = best_of(repeats, [&] {
    plain_cells back;
    plain_arrays out;
    const auto u = unpack_neighbours(words.data(), words.size(), V, back, out);
    // Checks the error first, so the cells are looked up only after a successful unpack. The
    // comparison counts towards the unpack time.
    same = u.error.empty() && back.at(u.neighbours).items == a.items;
  });
  std::vector<std::uint32_t> copy(words.size());
  // A plain copy is short, hence five times the runs. The empty asm statement tells the compiler
  // that the memory is read, so the memcpy cannot be removed.
  const double plain_copy = best_of(repeats * 5, [&] {
    std::memcpy(copy.data(), words.data(), words.size() * 4);
    __asm__ __volatile__("" : : "r"(copy.data()) : "memory");
  });

  marlin::host::module adj(module_path("vertex_adjacency"));
  marlin::host::module packer(module_path("adjacency_pack"));
  marlin::host::module unpacker(module_path("adjacency_unpack"));
  mxArray* vin = mxCreateDoubleScalar(static_cast<double>(V));
  mxArray* tin = host_matrix(tri, T, 3);
  mxArray* cellsin[1] = {nullptr};
  host_run(adj, 1, cellsin, {vin, tin});
  mxArray* packed[1] = {nullptr};
  const double host_pack = best_of(repeats, [&] {
    // Frees the previous run's result and leaves the last one in place, because host_unpack takes
    // it as input.
    destroy(packed, 1);
    packed[0] = nullptr;
    if (!host_run(packer, 1, packed, {cellsin[0]})) std::exit(3);
  });
  const double host_unpack = best_of(repeats, [&] {
    mxArray* out[2] = {nullptr, nullptr};
    if (!host_run(unpacker, 2, out, {packed[0], vin})) std::exit(3);
    destroy(out, 2);
  });
  destroy(packed, 1);
  destroy(cellsin, 1);
  mxDestroyArray(vin);
  mxDestroyArray(tin);
  std::printf(
      "words %zu\nround_trip_equal %d\npack %.6f\nunpack %.6f\ncopy %.6f\n"
      "host_pack %.6f\nhost_unpack %.6f\n",
      words.size(), same ? 1 : 0, pack, unpack, plain_copy, host_pack, host_unpack);
  return 0;
}

int locate(char** argv) {
  const std::size_t P = std::strtoul(argv[3], nullptr, 10), C = std::strtoul(argv[5], nullptr, 10),
                    T = std::strtoul(argv[7], nullptr, 10);
  const int repeats = std::atoi(argv[9]);
  std::vector<double> tgt = read_doubles(argv[2], 3 * P), src = read_doubles(argv[4], 3 * C),
                      tri = read_doubles(argv[6], 3 * T);
  plain_cell_source refs(C, 1);
  // Gives each source vertex the same row 1 2 3; the cell array built for the module below repeats
  // it, so core and host get equal input.
  for (std::size_t i = 0; i < C; ++i) refs.set_row(i, {1, 2, 3});
  std::vector<double> found(P);
  const double core = best_of(repeats, [&] {
    heap_allocator memory;
    plain_arrays arrays;
    plain_sorter sorter;
    const auto r = locate_vertices(typed_array{class_id::float64, {P, 3}, tgt.data()},
                                   typed_array{class_id::float64, {C, 3}, src.data()},
                                   typed_array{class_id::float64, {T, 3}, tri.data()}, refs, sorter,
                                   memory, arrays, quiet);
    if (!r.error.empty()) std::exit(3);
    // The answers must leave arrays before the run ends. OUT thus holds the core's triangle
    // numbers, while the module's outputs are only timed and destroyed.
    std::copy(r.triangle.as<double>(), r.triangle.as<double>() + P, found.begin());
  });
  marlin::host::module m(module_path("vertex_locate"));
  mxArray* in[4] = {host_matrix(tgt, P, 3), host_matrix(src, C, 3), host_matrix(tri, T, 3),
                    mxCreateCellMatrix(static_cast<mwSize>(C), 1)};
  for (std::size_t i = 0; i < C; ++i) {
    mxArray* row = mxCreateDoubleMatrix(1, 3, mxREAL);
    mxGetPr(row)[0] = 1;
    mxGetPr(row)[1] = 2;
    mxGetPr(row)[2] = 3;
    // The cell array takes ownership of row, so destroying in[3] later frees the rows too.
    mxSetCell(in[3], static_cast<mwIndex>(i), row);
  }
  const double host = best_of(repeats, [&] {
    mxArray* out[2] = {nullptr, nullptr};
    if (!host_run(m, 2, out, {in[0], in[1], in[2], in[3]})) std::exit(3);
    destroy(out, 2);
  });
  for (mxArray* a : in) mxDestroyArray(a);
  write_file(argv[8], found);
  std::printf("core %.6f\nhost %.6f\n", core, host);
  return 0;
}

// The triangle whose face the ray through p crosses, the one with the
// largest least barycentric weight; 0 when none does.
double search_all(const double* p, const std::vector<double>& src, std::size_t C,
                  const std::vector<double>& tri, std::size_t T) {
  auto corner = [&](std::size_t t, int k, double* out) {
    // Both matrices are column-major and vertex numbers are 1-based. With T = 4, corner k = 2 of t
    // = 1 is tri[9]; with C = 5, coordinate j = 1 of vertex i = 2 is src[7].
    const auto i = static_cast<std::size_t>(tri[t + k * T]) - 1;
    for (int j = 0; j < 3; ++j) out[j] = src[i + j * C];
  };
  double best = -1e300;
  std::size_t at = 0;
  for (std::size_t t = 0; t < T; ++t) {
    double s[3][3];
    for (int k = 0; k < 3; ++k) corner(t, k, s[k]);
    double w[3], pn = 0, n0 = 0;
    for (int k = 0; k < 3; ++k) {
      const double* a = s[(k + 1) % 3];
      const double* b = s[(k + 2) % 3];
      const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                           a[0] * b[1] - a[1] * b[0]};
      // w[k] is p dotted with the cross product of the other two corners, an unscaled barycentric
      // weight. The three cross products add up to the face normal, so pn and n0 are p and corner
      // 0 dotted with that normal.
      w[k] = p[0] * c[0] + p[1] * c[1] + p[2] * c[2];
      pn += w[k];
      n0 += s[0][0] * c[0] + s[0][1] * c[1] + s[0][2] * c[2];
    }
    // Rejects faces that lie behind the origin as seen along p, and faces parallel to the ray,
    // where pn is 0. The negated form also rejects NaN.
    if (!(pn * n0 > 0)) continue;
    const double least = std::min({w[0], w[1], w[2]}) / pn;
    // The strict comparison keeps the lowest-numbered triangle on a tie.
    if (least > best) {
      best = least;
      at = t + 1;
    }
  }
  // The small tolerance keeps a ray along an edge from being lost to rounding. If no face passed
  // the test above, best is still -1e300 and the result is 0.
  return best >= -1e-9 ? static_cast<double>(at) : 0;
}

// Every STRIDE-th target on one thread (the time), then, with THREADS > 0,
// all targets on that many threads (the answers written to OUT).
int brute(char** argv) {
  const std::size_t P = std::strtoul(argv[3], nullptr, 10), C = std::strtoul(argv[5], nullptr, 10),
                    T = std::strtoul(argv[7], nullptr, 10),
                    stride = std::strtoul(argv[8], nullptr, 10);
  const unsigned threads = static_cast<unsigned>(std::strtoul(argv[10], nullptr, 10));
  std::vector<double> tgt = read_doubles(argv[2], 3 * P), src = read_doubles(argv[4], 3 * C),
                      tri = read_doubles(argv[6], 3 * T);
  std::vector<double> found(P, -1);
  auto one = [&](std::size_t i) {
    const double p[3] = {tgt[i], tgt[i + P], tgt[i + 2 * P]};
    found[i] = search_all(p, src, C, tri, T);
  };
  std::size_t tested = 0;
  // A single run, because tested is counted inside it. P = 10 with stride 4 searches targets 0, 4
  // and 8, so tested is 3; stride must be at least 1 for the loop to advance.
  const double seconds = best_of(1, [&] {
    for (std::size_t i = 0; i < P; i += stride, ++tested) one(i);
  });
  if (threads > 0) {
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k)
      pool.emplace_back([&, k] {
        // Thread k takes targets k, k + threads, and so on, so no two threads write the same
        // element of found and no lock is needed. With 3 threads and stride 4, thread 1 visits 1,
        // 4, 7 and skips 4, which is already answered.
        for (std::size_t i = k; i < P; i += threads)
          if (i % stride != 0) one(i);
      });
    // The threads use locals by reference and fill found, so they must finish before it is written
    // out.
    for (std::thread& t : pool) t.join();
  }
  write_file(argv[9], found);
  std::printf("brute %.6f\nbrute_targets %zu\n", seconds, tested);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // The modes index argv without checking, so the count must match exactly: 7 is the program, the
  // mode and its five arguments.
  if (mode == "adjacency" && argc == 7) return adjacency(argv);
  if (mode == "stream" && argc == 6) return stream(argv);
  if (mode == "locate" && argc == 10) return locate(argv);
  if (mode == "brute" && argc == 11) return brute(argv);
  std::cerr << "usage: see the head of mesh_bench.cpp" << std::endl;
  return 1;
}
