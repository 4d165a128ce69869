// Times run_volume_filter on raw volumes written by volume_filter_bench.py.
//
//   volume_filter_bench convolve VOLUME X Y Z KERNEL KX KY KZ OUT REPEATS
//       VOLUME, KERNEL: raw doubles, column-major; OUT: the double result
//   volume_filter_bench morphology MASK X Y Z CODE OUT REPEATS
//       MASK: raw bytes 0/1; CODE: 1 erosion, 2 to 4 dilations; OUT: bytes
//
// Prints the fastest of REPEATS runs in seconds. Each run includes the mask
// function's padded copy, as a host call would.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "volume/volume_filter.h"

using namespace marlin::ext;

namespace {

// The result has exactly `bytes` bytes. A shorter file makes the read fail and ends the process
// with status 2; bytes beyond that length in a longer file are ignored.
std::vector<unsigned char> read_file(const std::string& path, std::size_t bytes) {
  std::vector<unsigned char> data(bytes);
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(bytes))) {
    std::cerr << "cannot read " << bytes << " bytes from " << path << std::endl;
    std::exit(2);
  }
  return data;
}

void write_file(const std::string& path, const void* data, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
}

// Padded copy or padded mask, centred in zeros, from a double or byte volume.
class padding_masks {
 public:
  // The returned view points into storage_, so it holds only until the next call on this object or
  // its destruction.
  mask_result operator()(const mask_request& q) {
    const typed_array& v = *q.volume;
    const std::size_t x = v.extent(0), y = v.extent(1), z = v.extent(2);
    const auto& p = q.padded_size;
    // Each padded extent must be at least the volume's, since these are unsigned subtractions.
    // Division rounds down, so an odd remainder goes to the far side: extent 5 in 8 gives offset
    // 1, with 2 zeros after the data.
    const std::size_t ox = (p[0] - x) / 2, oy = (p[1] - y) / 2, oz = (p[2] - z) / 2;
    const bool doubles = q.form == 2;
    const std::size_t element = doubles ? sizeof(double) : 1;
    // Refilling the whole buffer with zeros clears the previous request's data, margins included.
    // The capacity is reused when the size does not grow, so later runs need no new allocation
    // here.
    storage_.assign(p[0] * p[1] * p[2] * element, 0);
    std::size_t set = 0;
    for (std::size_t k = 0; k < z; ++k) {
      for (std::size_t j = 0; j < y; ++j) {
        // Both indices count elements with x running fastest. With x = 4, y = 3, a padded size of
        // 6 by 5 in the first two extents and offsets of 1, the row j = 1, k = 2 starts at 4 * (1
        // + 3 * 2) = 28 and goes to 1 + 6 * (2 + 5 * 3) = 103.
        const std::size_t from = x * (j + y * k), to = ox + p[0] * ((j + oy) + p[1] * (k + oz));
        if (doubles) {
          std::memcpy(storage_.data() + to * element, v.as<double>() + from, x * element);
        } else {
          const std::uint8_t* src = v.as<std::uint8_t>() + from;
          std::uint8_t* dst = storage_.data() + to;
          for (std::size_t i = 0; i < x; ++i) {
            // The comparison is strict, so a byte equal to the threshold becomes 0.
            dst[i] = src[i] > q.threshold ? 1 : 0;
            set += dst[i];
          }
        }
      }
    }
    mask_result r;
    r.array = {
        doubles ? class_id::float64 : class_id::logical, {p[0], p[1], p[2]}, storage_.data()};
    // Only the byte branch counts, so a copy of doubles reports 0.
    r.count = static_cast<double>(set);
    return r;
  }

 private:
  std::vector<unsigned char> storage_;
};

class heap_outputs final : public array_factory {
 public:
  // There is one buffer for all creations: a new one replaces the contents and invalidates earlier
  // views. bytes() therefore shows the output created last.
  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    typed_array a{cls, dims, nullptr};
    storage_.assign(a.numel() * element_size(cls), 0);
    a.data = storage_.data();
    return a;
  }
  const std::vector<unsigned char>& bytes() const { return storage_; }

 private:
  std::vector<unsigned char> storage_;
};

std::size_t arg_size(const char* s) {
  return static_cast<std::size_t>(std::strtoull(s, nullptr, 10));
}

int time_runs(const typed_array& v, const typed_array& k, int outtype, double t, int repeats,
              const std::string& out_path) {
  padding_masks masks;
  heap_allocator memory;
  heap_outputs outputs;
  // Capturing by reference keeps one padding_masks object behind all runs, so its buffer is reused
  // and the views it returns stay valid after the lambda ends.
  const mask_provider provider = [&masks](const mask_request& q) { return masks(q); };
  double best = 1e300;
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const volume_filter_result res = run_volume_filter(v, k, outtype, t, provider, memory, outputs);
    // The clock is read before the error check and the output file is written after the loop, so
    // neither counts towards the time.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (res.error) {
      std::cerr << res.error << std::endl;
      return 1;
    }
    best = std::min(best, took.count());
  }
  write_file(out_path, outputs.bytes().data(), outputs.bytes().size());
  std::printf("%.6f\n", best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "convolve" && argc == 12) {
    const std::size_t x = arg_size(argv[3]), y = arg_size(argv[4]), z = arg_size(argv[5]);
    const std::size_t kx = arg_size(argv[7]), ky = arg_size(argv[8]), kz = arg_size(argv[9]);
    std::vector<unsigned char> vol = read_file(argv[2], x * y * z * sizeof(double));
    std::vector<unsigned char> ker = read_file(argv[6], kx * ky * kz * sizeof(double));
    const typed_array v{class_id::float64, {x, y, z}, vol.data()};
    const typed_array k{class_id::float64, {kx, ky, kz}, ker.data()};
    return time_runs(v, k, 2, 1.0, std::atoi(argv[11]), argv[10]);
  }
  if (mode == "morphology" && argc == 9) {
    const std::size_t x = arg_size(argv[3]), y = arg_size(argv[4]), z = arg_size(argv[5]);
    std::vector<unsigned char> vol = read_file(argv[2], x * y * z);
    const typed_array v{class_id::logical, {x, y, z}, vol.data()};
    // The operation code travels in the kernel's place, as a 1 by 1 double array; the vector gives
    // it storage that outlives the runs.
    std::vector<double> code{std::atof(argv[6])};
    const typed_array k{class_id::float64, {1, 1}, code.data()};
    return time_runs(v, k, 0, 0.5, std::atoi(argv[8]), argv[7]);
  }
  std::cerr << "usage: volume_filter_bench convolve VOLUME X Y Z KERNEL KX KY KZ OUT REPEATS\n"
               "       volume_filter_bench morphology MASK X Y Z CODE OUT REPEATS"
            << std::endl;
  return 2;
}
