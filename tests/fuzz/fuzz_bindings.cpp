// Every extension module through our host, on arrays built from the fuzz
// bytes: random class, shape and contents, cells and structs included, every
// count of inputs and outputs, and now and then a failing host creation or
// allocation. A call must end normally or with a message, never leak, and
// never touch its inputs.

#include <dirent.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/module_loader.h"

namespace {

// Runs one extension module call per fuzz input and aborts the process when a check on the call
// fails. Start-up fills a process-wide module list, which later runs only index. Each run reads
// its bytes in a fixed order: module, output count, input count, fault byte, then the input
// arrays. Arrays are built by mutual recursion, with cells and structs calling back into the
// general builder one level deeper. Faults are armed only after the inputs exist and are cleared
// right after the call, before the results are checked and everything is destroyed.
std::vector<std::unique_ptr<marlin::host::module>>& modules() {
  static std::vector<std::unique_ptr<marlin::host::module>> loaded;
  return loaded;
}

// Directory order is unspecified, so the names are sorted to keep a module byte selecting the same
// module from run to run. Files that fail to load are skipped, but an empty list aborts, because
// the target takes a byte modulo the list size.
void load_modules(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // The length test comes first so that size() - 3 cannot wrap around.
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 &&
          name.rfind("lib", 0) != 0)
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    auto m = std::make_unique<marlin::host::module>(dir + "/" + name);
    if (m->loaded()) modules().push_back(std::move(m));
  }
  if (modules().empty()) std::abort();
}

// Reads the fuzz bytes in order; past the end every read is 0.
class byte_reader {
 public:
  byte_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Because exhausted input reads as 0, building always finishes: a kind of 0 gives a double
  // array, its extents become 0 by 0, and a 0 in a cell or struct slot adds no child.
  std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool done() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

const char* const field_names[] = {"Width", "Height", "Background", "Layer", "Pixel", "Alpha",
                                   "x",     "data"};
constexpr int field_name_count = sizeof field_names / sizeof field_names[0];

// Indexed by the kind byte modulo 12, so reordering the entries changes what saved inputs mean.
const mxClassID data_classes[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxLOGICAL_CLASS, mxCHAR_CLASS,
                                  mxINT8_CLASS,   mxUINT8_CLASS,  mxINT16_CLASS,   mxUINT16_CLASS,
                                  mxINT32_CLASS,  mxUINT32_CLASS, mxINT64_CLASS,   mxUINT64_CLASS};
constexpr int data_class_count = sizeof data_classes / sizeof data_classes[0];

// Extents: two to four, each 0 to 7, mostly small.
std::vector<mwSize> read_dims(byte_reader& r) {
  const std::uint8_t b = r.next();
  std::vector<mwSize> dims(2 + b % 3);
  for (mwSize& d : dims) d = r.next() % 8;
  return dims;
}

// A zero extent makes the count 0; the largest shape from read_dims, 7 in four dimensions, gives
// 2401.
std::size_t count_of(const std::vector<mwSize>& dims) {
  std::size_t n = 1;
  for (mwSize d : dims) n *= static_cast<std::size_t>(d);
  return n;
}

// Element values: raw bytes, or one of a few values that matter (0, 1, -1,
// NaN, infinities, huge, tiny, whole numbers near the extents).
void fill(mxArray* a, byte_reader& r) {
  const std::size_t n = mxGetNumberOfElements(a);
  const std::size_t size = mxGetElementSize(a);
  auto* p = static_cast<unsigned char*>(mxGetData(a));
  if (p == nullptr) return;
  static const double specials[] = {0,   1,    -1,   2,     3,    5,     7,
                                    0.5, 1e300, -1e300, 1e-300, 4096, 1e10, -0.0};
  const bool is_double = mxGetClassID(a) == mxDOUBLE_CLASS;
  for (std::size_t i = 0; i < n; ++i) {
    // Every element spends a mode byte, whatever its class. For doubles, 16 picks specials[16 %
    // 14], which is -1, 181 gives NaN and 180 infinity; from 200 up, eight raw bytes follow.
    const std::uint8_t mode = r.next();
    if (is_double && mode < 200) {
      double v = mode < 180 ? specials[mode % (sizeof specials / sizeof specials[0])]
                            : (mode % 2 ? std::numeric_limits<double>::quiet_NaN()
                                        : std::numeric_limits<double>::infinity());
      std::memcpy(p + i * size, &v, sizeof v);
      continue;
    }
    for (std::size_t k = 0; k < size; ++k) p[i * size + k] = r.next();
  }
}

mxArray* make_array(byte_reader& r, int depth);

mxArray* make_cell(byte_reader& r, int depth) {
  const std::vector<mwSize> dims = read_dims(r);
  mxArray* a = mxCreateCellArray(static_cast<mwSize>(dims.size()), dims.data());
  if (a == nullptr) return nullptr;
  const std::size_t n = count_of(dims);
  // One byte per cell decides whether it is filled; multiples of 4 leave it unset. The cell array
  // owns its children, so destroying it frees them too.
  for (std::size_t i = 0; i < n; ++i)
    if (r.next() % 4 != 0) mxSetCell(a, static_cast<mwIndex>(i), make_array(r, depth + 1));
  return a;
}

mxArray* make_struct(byte_reader& r, int depth) {
  std::vector<mwSize> dims = read_dims(r);
  const int nfields = r.next() % 5;
  std::vector<const char*> names;
  for (int f = 0; f < nfields; ++f) {
    const char* name = field_names[r.next() % field_name_count];
    // A repeated name is dropped, so the struct can have fewer fields than nfields.
    if (std::find_if(names.begin(), names.end(),
                     [&](const char* n) { return std::strcmp(n, name) == 0; }) == names.end())
      names.push_back(name);
  }
  mxArray* a = mxCreateStructArray(static_cast<mwSize>(dims.size()), dims.data(),
                                   static_cast<int>(names.size()), names.data());
  if (a == nullptr) return nullptr;
  // Only the first four elements get values, which limits a struct to 16 children per level.
  const std::size_t n = std::min<std::size_t>(count_of(dims), 4);
  for (std::size_t i = 0; i < n; ++i)
    for (int f = 0; f < static_cast<int>(names.size()); ++f)
      if (r.next() % 3 != 0)
        mxSetFieldByNumber(a, static_cast<mwIndex>(i), f, make_array(r, depth + 1));
  return a;
}

mxArray* make_array(byte_reader& r, int depth) {
  const std::uint8_t kind = r.next();
  // Containers occur at depths 0 to 2 only, which bounds the recursion. A kind of 30 makes a cell
  // there (30 % 16 is 14), but at depth 3 it falls through to 30 % 12, an int16 array.
  if (depth < 3 && kind % 16 == 14) return make_cell(r, depth);
  if (depth < 3 && kind % 16 == 15) return make_struct(r, depth);
  const mxClassID cls = data_classes[kind % data_class_count];
  const std::vector<mwSize> dims = read_dims(r);
  mxArray* a = cls == mxCHAR_CLASS
                   ? mxCreateCharArray(static_cast<mwSize>(dims.size()), dims.data())
               : cls == mxLOGICAL_CLASS
                   ? mxCreateLogicalArray(static_cast<mwSize>(dims.size()), dims.data())
                   : mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), cls,
                                          mxREAL);
  if (a != nullptr) fill(a, r);
  return a;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("MARLIN_MODULE_DIR");
  load_modules(dir != nullptr ? dir : MARLIN_MODULE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  byte_reader r(data, size);
  marlin::host::mex_entry entry = modules()[r.next() % modules().size()]->entry();
  const int nlhs = r.next() % 6;
  const int nrhs = r.next() % 7;
  const std::uint8_t fault = r.next();

  // Taken before the inputs are built, so the final comparison covers them as well.
  const std::size_t arrays_before = marlin::host::live_arrays();
  std::vector<mxArray*> inputs;
  for (int i = 0; i < nrhs; ++i) {
    mxArray* a = make_array(r, 0);
    if (a == nullptr) a = mxCreateDoubleMatrix(0, 0, mxREAL);
    inputs.push_back(a);
  }

  marlin::host::fault_plan plan;
  // A quarter of the byte values arm a fault. For example, 197 gives k = 1 + 5 = 6, its odd value
  // selects creations, and its clear second bit leaves by_error false.
  if (fault >= 192) {
    const std::size_t k = 1 + fault % 8;
    if (fault & 1) plan.fail_creation = k; else plan.fail_allocation = k;
    plan.by_error = (fault & 2) != 0;
    marlin::host::set_faults(plan);
  }
  // There is one slot even when nlhs is 0, since a MEX function may still set its first output.
  std::vector<mxArray*> outputs(std::max(nlhs, 1), nullptr);
  const marlin::host::call_result result =
      marlin::host::host_call(entry, nlhs, outputs.data(), nrhs, inputs.data());
  marlin::host::clear_faults();
  marlin::host::clear_warnings();

  if (result.leaked_arrays != 0 || result.leaked_blocks != 0 || result.input_destroys != 0)
    std::abort();
  // A failed call must hand back no outputs.
  if (!result.ok && !std::all_of(outputs.begin(), outputs.end(),
                                 [](mxArray* a) { return a == nullptr; }))
    std::abort();
  for (mxArray* a : outputs)
    if (a != nullptr) mxDestroyArray(a);
  for (mxArray* a : inputs) mxDestroyArray(a);
  if (marlin::host::live_arrays() != arrays_before || marlin::host::live_blocks() != 0)
    std::abort();
  return 0;
}
