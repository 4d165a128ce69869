// Times the volume cores on raw data written by volume_functions_bench.py,
// and the same calls through our host (the modules loaded as a host loads
// them) for the call overhead.
//
//   blob VOLUME X Y Z CODE OUTPUTS OUT REPEATS      OUT: uint32 labels (2 outputs) or double sizes
//   grow VOLUME X Y Z SX SY SZ FLAG OUT REPEATS     OUT: bytes
//   scale MAP X Y LT UT OUT REPEATS                 OUT: doubles
//   palette MAP X Y LUT C OUT REPEATS               OUT: bytes, three planes
//   composite W H LAYERS FILE... OUT REPEATS        FILE per layer: pixels (3*H*W bytes) then
//                                                   alphas (H*W doubles); background 12 140 250
//   host NAME CALLS ...                             the arguments of one of the above after NAME
//                                                   (OUT and REPEATS omitted), through our host
//
// Prints the fastest of REPEATS runs in seconds (host: seconds per call).
// Each run creates its outputs, as a host call does.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/module_loader.h"
#include "volume/band_palette.h"
#include "volume/band_scale.h"
#include "volume/blob_label.h"
#include "volume/layer_composite.h"
#include "volume/region_grow.h"

using namespace marlin::ext;

namespace {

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

// Outputs on the heap, zeroed as a host creates them; freed with the run.
class heap_outputs final : public array_factory {
 public:
  // Each output has a block of its own, so several outputs of one run can be in use together. The
  // views stay valid until this object is destroyed.
  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    typed_array v{cls, dims, nullptr};
    // An empty array still requests one byte, because calloc may return null for a size of zero
    // and that would look like a failed allocation.
    blocks_.emplace_back(std::calloc(std::max<std::size_t>(1, v.numel() * element_size(cls)), 1));
    v.data = blocks_.back().get();
    return v;
  }

 private:
  // Memory from calloc must go back through free, not through the delete that unique_ptr uses by
  // default.
  struct release {
    void operator()(void* p) const { std::free(p); }
  };
  // When the vector grows it moves the pointers and not the blocks, so views handed out earlier
  // keep their addresses.
  std::vector<std::unique_ptr<void, release>> blocks_;
};

// The fastest of `repeats` calls of run(arrays), each with fresh outputs;
// the outputs of the previous call are released before the clock starts.
double seconds_of(const std::function<void(array_factory&)>& run, int repeats,
                  std::unique_ptr<heap_outputs>& last) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    // Releasing here keeps the cost of freeing out of the measured time and avoids holding two
    // runs' outputs at once. The blocks themselves are allocated inside run, so their creation is
    // timed.
    last.reset();
    auto arrays = std::make_unique<heap_outputs>();
    const auto t0 = std::chrono::steady_clock::now();
    run(*arrays);
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    // Only ownership moves; the heap_outputs object stays where it is. Views that run stored in
    // the caller's result therefore remain usable after the return, for as long as the caller
    // keeps `last`.
    last = std::move(arrays);
  }
  return best;
}

// The data are written as they lie in memory, without a header. The owner of the view's block must
// still be alive, which is why the modes below keep `last` until they have written their output.
void write_view(const std::string& path, const typed_array& v) {
  write_file(path, v.data, v.numel() * element_size(v.cls));
}

// Text that does not start with a number gives 0, as strtoull reports no error here.
std::size_t arg(char** argv, int i) { return std::strtoull(argv[i], nullptr, 10); }
double real(char** argv, int i) { return std::strtod(argv[i], nullptr); }

// A failure ends the process with status 3 from inside the timed run, so no time is printed and no
// output file is written. On success the cost is a single null test.
void check(const char* error) {
  if (error != nullptr) {
    std::cerr << "core failed: " << error << std::endl;
    std::exit(3);
  }
}

// ---- the cores ------------------------------------------------------------

int blob(char** argv) {
  // argv[1] is the mode, so a mode's own words start at argv[2]. build_host_args receives a
  // shifted argv and uses indices that are 2 lower for the same words.
  const std::size_t x = arg(argv, 3), y = arg(argv, 4), z = arg(argv, 5);
  const int code = static_cast<int>(arg(argv, 6)), outputs = static_cast<int>(arg(argv, 7));
  std::vector<unsigned char> v = read_file(argv[2], x * y * z);
  const typed_array volume{class_id::logical, {x, y, z}, v.data()};
  heap_allocator memory;
  std::unique_ptr<heap_outputs> last;
  // Declared outside the lambda so that the last run's views survive the timing loop; each run
  // overwrites them.
  blob_label_result r;
  const double t = seconds_of(
      [&](array_factory& arrays) {
        r = label_blobs(volume, code, 1, outputs, memory, arrays, nullptr);
        check(r.error);
      },
      static_cast<int>(arg(argv, 9)), last);
  // The requested number of outputs decides what is saved: 2 writes the labels, 1 writes the
  // sizes.
  write_view(argv[8], outputs >= 2 ? r.labels : r.sizes);
  std::printf("%.6f\n", t);
  return 0;
}

int grow(char** argv) {
  const std::size_t x = arg(argv, 3), y = arg(argv, 4), z = arg(argv, 5);
  // The start position is read as doubles, while the volume's extents are whole numbers; the core
  // gets the three values unrounded.
  const double start[3] = {real(argv, 6), real(argv, 7), real(argv, 8)};
  const double flag = real(argv, 9);
  std::vector<unsigned char> v = read_file(argv[2], x * y * z);
  const typed_array volume{class_id::logical, {x, y, z}, v.data()};
  heap_allocator memory;
  std::unique_ptr<heap_outputs> last;
  region_grow_result r;
  const double t = seconds_of(
      [&](array_factory& arrays) {
        r = grow_region(volume, start, flag, memory, arrays);
        check(r.error);
      },
      static_cast<int>(arg(argv, 11)), last);
  write_view(argv[10], r.filled);
  std::printf("%.6f\n", t);
  return 0;
}

int scale(char** argv) {
  const std::size_t x = arg(argv, 3), y = arg(argv, 4);
  // The map is one plane of doubles, so a 100 by 50 map needs a file of 100 * 50 * 8 = 40000
  // bytes.
  std::vector<unsigned char> m = read_file(argv[2], x * y * sizeof(double));
  const typed_array map{class_id::float64, {x, y}, m.data()};
  std::unique_ptr<heap_outputs> last;
  band_scale_result r;
  const double t = seconds_of(
      [&](array_factory& arrays) {
        r = scale_map(map, real(argv, 5), real(argv, 6), 3, arrays);
        check(r.error);
      },
      static_cast<int>(arg(argv, 8)), last);
  write_view(argv[7], r.output);
  std::printf("%.6f\n", t);
  return 0;
}

int palette(char** argv) {
  const std::size_t x = arg(argv, 3), y = arg(argv, 4), c = arg(argv, 6);
  std::vector<unsigned char> m = read_file(argv[2], x * y * sizeof(double));
  std::vector<unsigned char> l = read_file(argv[5], c * 3 * sizeof(double));
  const typed_array map{class_id::float64, {x, y}, m.data()};
  // The table is column-major with c rows and 3 columns. For c = 256 the file holds 768 doubles,
  // or 6144 bytes, and its first 256 doubles are the first column.
  const typed_array lut{class_id::float64, {c, 3}, l.data()};
  heap_allocator memory;
  std::unique_ptr<heap_outputs> last;
  band_palette_result r;
  const double t = seconds_of(
      [&](array_factory& arrays) {
        r = colour_map(map, lut, memory, arrays);
        check(r.error);
      },
      static_cast<int>(arg(argv, 8)), last);
  write_view(argv[7], r.output);
  std::printf("%.6f\n", t);
  return 0;
}

int composite(char** argv) {
  const std::size_t w = arg(argv, 2), h = arg(argv, 3), n = arg(argv, 4);
  const std::size_t pixels = w * h;
  std::vector<std::vector<unsigned char>> files;
  std::vector<scene_layer> layers;
  for (std::size_t i = 0; i < n; ++i) {
    // Each file holds the pixel bytes followed by the alphas. For w = 4 and h = 2 there are 8
    // pixels, so the bytes take 24, the doubles 64, and the alphas begin at offset 24.
    files.push_back(read_file(argv[5 + i], pixels * 3 + pixels * sizeof(double)));
    scene_layer l;
    // The pointer taken here survives later push_backs: when files grows, its inner vectors are
    // moved and keep their heap buffers. The extents are height first, because the arrays are
    // column-major with rows as the first dimension.
    l.pixel = {class_id::uint8, {h, w, 3}, files.back().data()};
    l.alpha = {class_id::float64, {h, w}, files.back().data() + 3 * pixels};
    layers.push_back(l);
  }
  const std::uint8_t background[3] = {12, 140, 250};
  heap_allocator memory;
  std::unique_ptr<heap_outputs> last;
  layer_composite_result r;
  const double t = seconds_of(
      [&](array_factory& arrays) {
        r = composite_layers(static_cast<double>(w), static_cast<double>(h), background, layers,
                             memory, arrays);
        check(r.error);
      },
      static_cast<int>(arg(argv, 6 + n)), last);
  // The layer files push the last words along by n. With two layers they are argv[5] and argv[6],
  // OUT is argv[7] and REPEATS is argv[8].
  write_view(argv[5 + n], r.output);
  std::printf("%.6f\n", t);
  return 0;
}

// ---- through our host ------------------------------------------------------

struct host_args {
  std::vector<mxArray*> in;
  std::vector<std::vector<unsigned char>> keep;
  // One output unless the case asks otherwise; only blob_label sets it from the command line.
  int nlhs = 1;
  // Owns the top-level inputs only. Arrays placed in a struct's fields belong to that struct and
  // go with it, so they must not be listed in `in` as well.
  ~host_args() {
    for (mxArray* a : in) mxDestroyArray(a);
  }
};

// The data are copied into the new array, so the caller's buffer may be freed straight after.
// `bytes` must not exceed the size that dims and cls give the array.
mxArray* host_array(mxClassID cls, std::vector<mwSize> dims, const void* data, std::size_t bytes) {
  mxArray* a = mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), cls, mxREAL);
  // Logical arrays have a creation function of their own, so the numeric attempt is dropped and
  // replaced before any data are copied.
  if (cls == mxLOGICAL_CLASS) {
    mxDestroyArray(a);
    a = mxCreateLogicalArray(static_cast<mwSize>(dims.size()), dims.data());
  }
  std::memcpy(mxGetData(a), data, bytes);
  return a;
}

mxArray* scalar(double v) { return mxCreateDoubleScalar(v); }

// The host arguments of a case, from the same words as the core modes.
void build_host_args(const std::string& name, char** argv, host_args& a) {
  // argv starts at the first word after CALLS, so index 0 is the input file, or the width for
  // layer_composite.
  const auto dim = [&](int i) { return static_cast<mwSize>(arg(argv, i)); };
  if (name == "blob_label") {
    const std::size_t n = arg(argv, 1) * arg(argv, 2) * arg(argv, 3);
    const std::vector<unsigned char> v = read_file(argv[0], n);
    a.in = {host_array(mxLOGICAL_CLASS, {dim(1), dim(2), dim(3)}, v.data(), n), scalar(real(argv, 4))};
    a.nlhs = static_cast<int>(arg(argv, 5));
  } else if (name == "region_grow") {
    const std::size_t n = arg(argv, 1) * arg(argv, 2) * arg(argv, 3);
    const std::vector<unsigned char> v = read_file(argv[0], n);
    // The three start values become one 1 by 3 double row, the host form of the array that grow
    // passes to the core.
    mxArray* start = mxCreateDoubleMatrix(1, 3, mxREAL);
    for (int i = 0; i < 3; ++i) mxGetPr(start)[i] = real(argv, 4 + i);
    a.in = {host_array(mxLOGICAL_CLASS, {dim(1), dim(2), dim(3)}, v.data(), n), start,
            scalar(real(argv, 7))};
  } else if (name == "band_scale") {
    const std::size_t n = arg(argv, 1) * arg(argv, 2) * sizeof(double);
    const std::vector<unsigned char> m = read_file(argv[0], n);
    a.in = {host_array(mxDOUBLE_CLASS, {dim(1), dim(2)}, m.data(), n), scalar(real(argv, 3)),
            scalar(real(argv, 4))};
  } else if (name == "band_palette") {
    const std::size_t n = arg(argv, 1) * arg(argv, 2) * sizeof(double);
    const std::size_t c = arg(argv, 4);
    const std::vector<unsigned char> m = read_file(argv[0], n);
    const std::vector<unsigned char> l = read_file(argv[3], c * 3 * sizeof(double));
    a.in = {host_array(mxDOUBLE_CLASS, {dim(1), dim(2)}, m.data(), n),
            host_array(mxDOUBLE_CLASS, {static_cast<mwSize>(c), 3}, l.data(), l.size())};
  } else if (name == "layer_composite") {
    const mwSize w = dim(0), h = dim(1);
    const std::size_t layers = arg(argv, 2), pixels = static_cast<std::size_t>(w) * h;
    const char* fields[] = {"Width", "Height", "Background", "Layer"};
    mxArray* s = mxCreateStructMatrix(1, 1, 4, fields);
    // mxSetField hands the new array over to the struct, so these values need no separate cleanup.
    mxSetField(s, 0, "Width", scalar(w));
    mxSetField(s, 0, "Height", scalar(h));
    const std::uint8_t bg[3] = {12, 140, 250};
    mxSetField(s, 0, "Background", host_array(mxUINT8_CLASS, {1, 3}, bg, 3));
    const char* layer_fields[] = {"Pixel", "Alpha"};
    // One struct element per layer, filled by index below. It joins the outer struct once
    // complete, which leaves s as the only array that host_args has to destroy.
    mxArray* l = mxCreateStructMatrix(1, static_cast<mwSize>(layers), 2, layer_fields);
    for (std::size_t i = 0; i < layers; ++i) {
      // The buffer lasts for one iteration only, which is enough because host_array copies both
      // parts out of it.
      const std::vector<unsigned char> f = read_file(argv[3 + i], pixels * 3 + pixels * 8);
      mxSetField(l, static_cast<mwIndex>(i), "Pixel", host_array(mxUINT8_CLASS, {h, w, 3}, f.data(), 3 * pixels));
      mxSetField(l, static_cast<mwIndex>(i), "Alpha",
                 host_array(mxDOUBLE_CLASS, {h, w}, f.data() + 3 * pixels, 8 * pixels));
    }
    mxSetField(s, 0, "Layer", l);
    a.in = {s};
  } else {
    std::cerr << "unknown function " << name << std::endl;
    std::exit(1);
  }
}

int through_host(int argc, char** argv) {
  if (argc < 5) return 1;
  const std::string name = argv[2];
  const std::size_t calls = arg(argv, 3);
  // Declared before the arguments, so on every return the input arrays are destroyed while the
  // module object still exists.
  marlin::host::module m(std::string(MARLIN_MODULE_DIR) + "/" + name + ".so");
  if (!m.loaded()) {
    std::cerr << m.error() << std::endl;
    return 2;
  }
  host_args a;
  build_host_args(name, argv + 4, a);
  // host_call takes pointers to const arrays, so this is a second list of the same pointers;
  // ownership stays with a.
  std::vector<const mxArray*> in(a.in.begin(), a.in.end());
  // Loading the module and building the inputs are finished by now. The interval covers all calls
  // together with the destruction of their outputs, so the printed figure is a mean, unlike the
  // minimum that the core modes print.
  const auto t0 = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < calls; ++i) {
    // Reset for each call so that no pointer from the previous one remains. There is room for four
    // outputs, so a.nlhs must not exceed 4.
    mxArray* out[4] = {nullptr, nullptr, nullptr, nullptr};
    const marlin::host::call_result r = marlin::host::host_call(
        m.entry(), a.nlhs, out, static_cast<int>(in.size()), in.data());
    if (!r.ok) {
      std::cerr << name << ": " << r.message << std::endl;
      return 3;
    }
    for (mxArray* o : out) mxDestroyArray(o);
  }
  const auto t1 = std::chrono::steady_clock::now();
  // Nine decimals keep short calls readable: 1000 calls in 0.0025 seconds print as 0.000002500,
  // where six decimals would lose digits.
  std::printf("%.9f\n", std::chrono::duration<double>(t1 - t0).count() / static_cast<double>(calls));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // The counts include the program name and the mode, so blob's eight words make 10. An exact
  // match lets the mode functions index argv without checking it again.
  if (mode == "blob" && argc == 10) return blob(argv);
  if (mode == "grow" && argc == 12) return grow(argv);
  if (mode == "scale" && argc == 9) return scale(argv);
  if (mode == "palette" && argc == 9) return palette(argv);
  // The test for at least 5 words comes first so that argv[4], the layer count, exists when it is
  // read. Three layers need 7 + 3 = 10 words.
  if (mode == "composite" && argc >= 5 && argc == 7 + static_cast<int>(arg(argv, 4)))
    return composite(argv);
  // The number of words depends on the function named, so only a minimum is checked, inside
  // through_host.
  if (mode == "host") return through_host(argc, argv);
  std::cerr << "usage: see the head of volume_functions_bench.cpp" << std::endl;
  return 1;
}
