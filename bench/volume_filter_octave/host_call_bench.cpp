// Times volume_filter called through our stand-in host, as a host calls a
// module: the module is loaded from its file and every call goes through
// host_call, "flexmask" included.
//
//   host_call_bench MODULE VOLUME X Y Z KERNEL KX KY KZ OUTTYPE OUT REPEATS
//       VOLUME, KERNEL: raw doubles, column-major; OUT: the raw result
//
// Prints the fastest of REPEATS calls in seconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/module_loader.h"

namespace {

mxArray* read_doubles(const std::string& path, std::vector<mwSize> dims) {
  mxArray* a =
      mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), mxDOUBLE_CLASS, mxREAL);
  if (a == nullptr) return nullptr;
  std::ifstream in(path, std::ios::binary);
  const auto bytes = static_cast<std::streamsize>(mxGetNumberOfElements(a) * sizeof(double));
  if (!in.read(static_cast<char*>(mxGetData(a)), bytes)) {
    mxDestroyArray(a);
    return nullptr;
  }
  return a;
}

mwSize arg_size(const char* s) { return static_cast<mwSize>(std::strtol(s, nullptr, 10)); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 13) {
    std::cerr << "usage: host_call_bench MODULE VOLUME X Y Z KERNEL KX KY KZ OUTTYPE OUT REPEATS\n";
    return 2;
  }
  marlin::host::module module(argv[1]);
  if (!module.loaded()) {
    std::cerr << module.error() << std::endl;
    return 1;
  }
  mxArray* v = read_doubles(argv[2], {arg_size(argv[3]), arg_size(argv[4]), arg_size(argv[5])});
  mxArray* k = read_doubles(argv[6], {arg_size(argv[7]), arg_size(argv[8]), arg_size(argv[9])});
  mxArray* outtype = mxCreateDoubleScalar(std::atof(argv[10]));
  if (v == nullptr || k == nullptr || outtype == nullptr) {
    std::cerr << "cannot read the volume or the kernel" << std::endl;
    return 1;
  }
  const mxArray* in[3] = {v, k, outtype};
  double best = 1e300;
  mxArray* kept = nullptr;
  for (int r = 0; r < std::atoi(argv[12]); ++r) {
    mxArray* out[1] = {nullptr};
    const auto start = std::chrono::steady_clock::now();
    const marlin::host::call_result res = marlin::host::host_call(module.entry(), 1, out, 3, in);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!res.ok) {
      std::cerr << res.message << std::endl;
      return 1;
    }
    best = std::min(best, took.count());
    if (kept != nullptr) mxDestroyArray(kept);
    kept = out[0];
  }
  if (kept != nullptr) {
    std::ofstream out(argv[11], std::ios::binary);
    out.write(static_cast<const char*>(mxGetData(kept)),
              static_cast<std::streamsize>(mxGetNumberOfElements(kept) * mxGetElementSize(kept)));
    mxDestroyArray(kept);
  }
  mxDestroyArray(v);
  mxDestroyArray(k);
  mxDestroyArray(outtype);
  std::printf("%.6f\n", best);
  return 0;
}
